// The served page's first render in headless Chromium (Debian's, driven by
// playwright-core from tests/page/node_modules): from the request of the
// start address (with its token, so the cookie's redirect counts) to the
// six tabs built and the first configuration answered (/api/open), each run
// in a fresh browser context (no cache, no cookie). Prints one JSON line:
// the milliseconds of each run, measured by this script and by the page.
//
//     QVD_CHROMIUM=/usr/bin/chromium node bench/page_render.mjs URL [RUNS]
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "tests", "page", "package.json"));
const { chromium } = require("playwright-core");

const url = process.argv[2];
const runs = Number(process.argv[3] || 10);
const browser = await chromium.launch({
  executablePath: process.env.QVD_CHROMIUM,
  args: ["--disable-background-networking", "--disable-component-update", "--no-first-run", "--disable-sync"],
});
const wall = [];
const inPage = [];
// One run first that is not counted: Chromium's own first start of a renderer.
for (let run = -1; run < runs; ++run) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const started = performance.now();
  const opened = page.waitForResponse((response) => new URL(response.url()).pathname === "/api/open");
  await page.goto(url, { waitUntil: "commit" });
  await Promise.all([opened, page.waitForSelector("#tab-5", { state: "attached" })]);
  // The answer handled: the page has shown the configuration it opened.
  const seen = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now()))));
  const took = performance.now() - started;
  if (run >= 0) {
    wall.push(took);
    inPage.push(seen);
  }
  await context.close();
}
await browser.close();
console.log(JSON.stringify({ wall, in_page: inPage }));
