// The page of 62811cli serve in Debian's Firefox ESR, driven over WebDriver
// BiDi by puppeteer-core: the main path (open an image, an entry refused
// and one taken, the keyboard between the tabs, a save) as in Chromium.
//
//     node --test firefox_tests.mjs   (with QVD_CLI, QVD_FIXTURES, QVD_WORK set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import puppeteer from "puppeteer-core";
import { cliIn, findProgram, startServer } from "./harness.mjs";

const WORK = process.env.QVD_WORK;
const cli = cliIn(WORK);
let server, browser;

before(async () => {
  server = await startServer(WORK);
  browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: findProgram("QVD_FIREFOX", "firefox-esr", "firefox"),
    headless: true,
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// Polls fn(arg) in the page until it holds.
async function until(page, fn, arg) {
  for (let i = 0; i < 100; i++) {
    if (await page.evaluate(fn, arg)) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error("the page never reached: " + fn);
}

test("open, refuse, take and save with the keyboard in Firefox", async () => {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(server.url);
  await page.waitForSelector("#tab-5");
  await until(page, () => [...document.querySelectorAll("#images tbody tr")].every((row) => row.children[4].textContent !== "reading"));
  const open = await page.$$("#images button.link");
  const names = await Promise.all(open.map((button) => button.evaluate((b) => b.textContent)));
  await open[names.indexOf("./hal-m68k.s9")].click();
  await until(page, () => document.getElementById("current").textContent.includes("hal-m68k.s9"));

  // To the Panel tab with the arrow keys.
  await page.focus("#tab-0");
  for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Panel");
  assert.equal(await page.evaluate(() => document.getElementById("page-3").hidden), false);

  const height = await page.$("#c1515");
  await height.click({ count: 3 });
  await page.keyboard.type("abc");
  await page.keyboard.press("Enter");
  await until(page, () => document.getElementById("note-1515").textContent.startsWith("ERROR"));
  assert.match(await page.$eval("#note-1515", (n) => n.textContent), /^ERROR: "abc" is not a valid .+!$/);
  assert.equal(await page.$eval("#c1515", (input) => input.value), "240");

  const width = await page.$("#c1514");
  await width.click({ count: 3 });
  await page.keyboard.type("480");
  await page.keyboard.press("Enter");
  await until(page, () => document.getElementById("current").textContent.includes("unsaved"));
  await page.click("#save");
  await until(page, () => document.getElementById("message").textContent.includes("hal-m68k.s9"));
  assert.equal(String(cli("get", "-i", "hal-m68k.s9", "panel_width")).trim(), "480");
  assert.deepEqual(problems, []);
  await page.close();
});
