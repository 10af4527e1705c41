// The page of 62811cli serve in a real browser: Debian's Chromium driven by
// playwright-core, on the real server started on a free port of 127.0.0.1,
// on copies of the fixture images; accessibility checked by axe-core run in
// the page. Screenshots of every tab land in WORK/shots.
//
//     node --test page_tests.mjs   (with QVD_CLI, QVD_FIXTURES, QVD_WORK set)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { chromium } from "playwright-core";
import { FIXTURES, IMAGES, cliIn, findProgram, startServer } from "./harness.mjs";

const require = createRequire(import.meta.url);
const WORK = process.env.QVD_WORK;
const CHANGED = "The file was changed by another program since it was opened.";
const cli = cliIn(WORK);

let server, url, browser;

before(async () => {
  server = await startServer(WORK);
  url = server.url;
  browser = await chromium.launch({
    executablePath: findProgram("QVD_CHROMIUM", "chromium"),
    args: ["--disable-background-networking", "--disable-component-update", "--no-first-run", "--disable-sync"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// A new browser tab on the page, once its images are listed and read.
async function openPage() {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(url);
  assert.equal(new URL(page.url()).search, "", "the token leaves the address bar");
  await page.waitForSelector("#tab-5");
  for (const name of IMAGES) await page.locator("#images tr", { hasText: name }).locator("td").nth(4).filter({ hasNotText: "reading" }).waitFor();
  page.problems = problems;
  return page;
}

// Polls fn(arg) in the page until it holds (the page's policy allows no
// evaluated strings, which waitForFunction needs).
async function until(page, fn, arg) {
  for (let i = 0; i < 100; i++) {
    if (await page.evaluate(fn, arg)) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error("the page never reached: " + fn);
}

async function openImage(page, name) {
  await page.getByRole("button", { name: "./" + name, exact: true }).click();
  await page.locator("#current", { hasText: "./" + name }).waitFor();
}

async function showTab(page, caption) {
  await page.getByRole("tab", { name: caption, exact: true }).click();
}

test("the list tells each image's format, byte order and record", async () => {
  const page = await openPage();
  const row = (name) => page.locator("#images tr", { hasText: name }).locator("td");
  assert.equal(await row("hal-m68k.s9").nth(1).textContent(), "S-record");
  assert.equal(await row("hal-m68k.elf").nth(2).textContent(), "big-endian");
  assert.equal(await row("hal-i686.exe").nth(2).textContent(), "little-endian");
  for (const name of IMAGES) assert.equal(await row(name).nth(4).textContent(), "found");
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test("edits on the pages, their refusals and the diagnostics, then a save", async () => {
  copyFileSync(path.join(FIXTURES, "hal-m68k.elf"), path.join(WORK, "edited.elf"));
  const page = await openPage();
  // The new file is not in the list: the page serves what it started with.
  await openImage(page, "hal-m68k.elf");
  await showTab(page, "Panel");
  const panels = page.getByRole("combobox", { name: "Predefined panels" });
  const options = await panels.locator("option").allTextContents();
  const chosen = options.findIndex((text) => text.includes("320x240"));
  assert.ok(chosen > 0, "the predefined panels are listed: " + options.join(", "));
  await panels.selectOption({ index: chosen });
  await until(page, () => document.getElementById("current").textContent.includes("unsaved"));
  assert.equal(await page.getByLabel("Width:").inputValue(), "320");
  assert.equal(await page.getByLabel("Height:").inputValue(), "240");

  // A text the field cannot read: the refusal beside the field, the old value back.
  const height = page.getByLabel("Height:");
  await height.fill("abc");
  await height.press("Enter");
  const note = page.locator("#note-" + (await height.getAttribute("data-control")));
  await note.filter({ hasText: "ERROR" }).waitFor();
  assert.match(await note.textContent(), /^ERROR: "abc" is not a valid .+!$/);
  assert.equal(await height.inputValue(), "240");

  // The timing picture follows the width.
  const horizontal = page.locator("#picture-horizontal svg");
  await horizontal.filter({ hasText: "display 320 px" }).waitFor();
  const width = page.getByLabel("Width:");
  await width.fill("240");
  await width.press("Enter");
  await horizontal.filter({ hasText: "display 240 px" }).waitFor();
  await until(page, () => document.querySelector("#diagnostics").textContent !== "");
  assert.equal(await width.inputValue(), "240");

  // 8 bits per pixel on a mono panel: an error in the diagnostics.
  await showTab(page, "Preferences");
  const diagnostics = page.locator("#diagnostics");
  assert.doesNotMatch(await diagnostics.textContent(), /monochrome/);
  await page.getByLabel("8 bpp").check();
  await diagnostics.locator("li.error", { hasText: "ERROR: 8 bits-per-pixel is invalid when in monochrome mode." }).waitFor();
  await page.getByLabel("4 bpp").check();
  await until(page, () => !document.querySelector("#diagnostics").textContent.includes("monochrome"));

  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.locator("#message", { hasText: "hal-m68k.elf" }).waitFor();
  assert.equal(String(cli("get", "-i", "hal-m68k.elf", "panel_width")).trim(), "240");
  assert.equal(String(cli("get", "-i", "hal-m68k.elf", "panel_height")).trim(), "240");
  assert.equal(String(cli("get", "-i", "hal-m68k.elf", "bits_per_pixel")).trim(), "4");
  // The same edits through 62811cli give the same bytes.
  cli("write", "-i", "edited.elf", "--panel", options[chosen].replace(/^\*\*/, ""), "-s", "panel_width=240", "-s", "bits_per_pixel=4");
  assert.deepEqual(readFileSync(path.join(WORK, "edited.elf")), readFileSync(path.join(WORK, "hal-m68k.elf")));
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test("an answer that comes late does not undo a later entry", async () => {
  const page = await openPage();
  await openImage(page, "hal-m68k.s9");
  // The tab's visit is answered after the entry made on it.
  await page.route("**/api/visit", async (route) => {
    const response = await route.fetch();
    await new Promise((resolve) => setTimeout(resolve, 700));
    await route.fulfill({ response });
  });
  await showTab(page, "Clocks");
  const clki = page.getByLabel("Timing:").first();
  await clki.fill("8.5");
  await clki.press("Enter");
  await page.locator("#c1402", { hasText: "8.500 MHz" }).waitFor();
  await new Promise((resolve) => setTimeout(resolve, 1200));
  assert.equal(await clki.inputValue(), "8.500");
  assert.match(await page.locator("#c1402").textContent(), /8\.500 MHz/);
  await page.context().close();
});

test("the export preview and download are 62811cli export's bytes", async () => {
  const page = await openPage();
  await openImage(page, "hal-m68k.s9");
  for (const [kind, eol] of [["csv", "crlf"], ["appcfg", "lf"], ["html", "crlf"]]) {
    await page.getByLabel("Kind:").selectOption(kind);
    await page.getByLabel("Line ends:").selectOption(eol);
    await page.getByRole("button", { name: "Preview" }).click();
    const expected = cli("export", kind, "-i", "hal-m68k.s9", "--eol", eol, "-o", "-");
    await until(page, (text) => document.getElementById("export-preview").textContent === text, expected.toString("utf8"));
    const download = page.waitForEvent("download");
    await page.getByRole("link", { name: "Download" }).click();
    assert.deepEqual(readFileSync(await (await download).path()), expected);
  }
  await page.context().close();
});

test("Configure Multiple writes the configuration into the files chosen", async () => {
  const page = await openPage();
  await openImage(page, "hal-i686.exe");
  // The tab's visit is answered while the width is being typed: the text
  // typed stays, and is what the entry sends.
  let answer;
  const held = new Promise((resolve) => (answer = resolve));
  await page.route("**/api/visit", async (route) => {
    const response = await route.fetch();
    await held;
    await route.fulfill({ response });
  });
  await showTab(page, "Panel");
  await page.getByLabel("Width:").fill("640");
  const answered = page.waitForResponse("**/api/visit");
  answer();
  await answered;
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
  assert.equal(await page.getByLabel("Width:").inputValue(), "640");
  await page.getByLabel("Width:").press("Enter");
  await page.locator("#current", { hasText: "unsaved" }).waitFor();
  await page.getByLabel("./hal-palm.prc").check();
  await page.getByRole("button", { name: "Configure", exact: true }).click();
  const summary = page.getByRole("region", { name: "Summary of configured files" });
  await summary.filter({ hasText: "OK" }).waitFor();
  assert.equal(await summary.textContent(), "Summary of configured files:\n\nOK\t./hal-palm.prc\n");
  assert.equal(String(cli("get", "-i", "hal-palm.prc", "panel_width")).trim(), "640");
  // The configuration itself is not saved by it.
  assert.equal(String(cli("get", "-i", "hal-i686.exe", "panel_width")).trim(), "320");
  await page.context().close();
});

test("every tab with the keyboard alone", async () => {
  const page = await openPage();
  // The Registers tab's visit is answered only once the keys have moved
  // down the list: the rows made anew keep the place the keys reached.
  let answer;
  const held = new Promise((resolve) => (answer = resolve));
  await page.route("**/api/visit", async (route) => {
    const response = await route.fetch();
    if (JSON.parse(route.request().postData()).page === 5) await held;
    await route.fulfill({ response });
  });
  await page.getByRole("tab", { name: "General" }).focus();
  const captions = ["General", "Preferences", "Clocks", "Panel", "Panel Power", "Registers"];
  for (let i = 1; i < captions.length; i++) {
    await page.keyboard.press("ArrowRight");
    const focused = await page.evaluate(() => document.activeElement.textContent);
    assert.equal(focused, captions[i]);
    assert.equal(await page.locator('[role="tabpanel"]:not([hidden])').getAttribute("aria-labelledby"), "tab-" + i);
  }
  // Into the Registers list, down to register 02h, its dialog, a new value.
  await page.keyboard.press("Tab");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  const answered = page.waitForResponse((r) => r.url().endsWith("/api/visit") && JSON.parse(r.request().postData()).page === 5);
  answer();
  await answered;
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
  await page.keyboard.press("Enter");
  await page.locator("#register-dialog[open]").waitFor();
  assert.equal(await page.locator("#register-title").textContent(), "Modify register 0002h");
  await page.keyboard.type("21");
  await page.keyboard.press("Enter");
  await page.locator("#register-dialog").waitFor({ state: "hidden" });
  await page.locator("tbody tr", { hasText: "02h *" }).locator("td", { hasText: "21h" }).waitFor();
  // Home to General, then Tab reaches its platform buttons.
  await page.getByRole("tab", { name: "Registers" }).focus();
  await page.keyboard.press("Home");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.type), "radio");
  await page.context().close();
});

test("no serious or critical accessibility violation on any tab", async () => {
  const page = await openPage();
  await openImage(page, "hal-m68k.elf");
  // Run through the debugging protocol, which the page's policy does not cover.
  await page.evaluate(readFileSync(require.resolve("axe-core/axe.min.js"), "utf8") + "\n;0");
  for (let i = 0; i < 6; i++) {
    await page.click("#tab-" + i);
    await page.screenshot({ path: path.join(WORK, "shots", "tab" + i + ".png"), fullPage: true });
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
    const bad = result.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
    assert.deepEqual(bad.map((v) => v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", ")), [], "tab " + i);
  }
  await page.context().close();
});

test("of two tabs saving one file, the second is refused and keeps its edits", async () => {
  const first = await openPage();
  const second = await openPage();
  for (const page of [first, second]) {
    await openImage(page, "hal-m68k.s9");
    await showTab(page, "Panel Power");
  }
  const before = readFileSync(path.join(WORK, "hal-m68k.s9"));
  await first.getByLabel("Hardware Power Save Enable").click();
  await first.locator("#current", { hasText: "unsaved" }).waitFor();
  await first.getByRole("button", { name: "Save", exact: true }).click();
  await first.locator("#message", { hasText: "hal-m68k.s9" }).waitFor();
  const saved = readFileSync(path.join(WORK, "hal-m68k.s9"));
  assert.notDeepEqual(saved, before);

  await second.getByLabel(/power-off/).fill("30");
  await second.getByLabel(/power-off/).press("Enter");
  await second.locator("#current", { hasText: "unsaved" }).waitFor();
  await second.getByRole("button", { name: "Save", exact: true }).click();
  await second.locator("#message", { hasText: CHANGED }).waitFor();
  assert.deepEqual(readFileSync(path.join(WORK, "hal-m68k.s9")), saved);
  assert.equal(await second.getByLabel(/power-off/).inputValue(), "30");
  await first.context().close();
  await second.context().close();
});
