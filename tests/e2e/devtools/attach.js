// Attaches puppeteer-core to the DevTools endpoint and evaluates a script in the page at the
// given path; prints what it found as one JSON line.
//   node attach.js <browserURL> <path>
'use strict';
const puppeteer = require('puppeteer-core');

const browserURL = process.argv[2] || 'http://127.0.0.1:9000';
const wantedPath = process.argv[3] || '/tulma/barex/Login.aspx';
const pathOf = (url) => { try { return new URL(url).pathname; } catch { return ''; } };

(async () => {
  const browser = await puppeteer.connect({ browserURL, defaultViewport: null });
  try {
    const listed = await browser.pages();
    let page = listed.find((p) => pathOf(p.url()) === wantedPath);
    let via = 'pages';
    if (!page) {
      // A client may leave the pages of a named browser context out of pages(); its target
      // list still has them.
      const target = browser.targets().find((t) => t.type() === 'page' && pathOf(t.url()) === wantedPath);
      page = target && (await target.page());
      via = 'targets';
    }
    if (!page) {
      throw new Error('no page at ' + wantedPath + ' among: ' +
        browser.targets().map((t) => t.type() + ' ' + t.url()).join(', '));
    }
    const seen = await page.evaluate(() => ({
      pathname: location.pathname,
      host: location.host,
      readyState: document.readyState,
      sum: [1, 2, 3].reduce((a, b) => a + b, 0),
    }));
    console.log(JSON.stringify({ version: await browser.version(), via, pagesListed: listed.length, ...seen }));
  } finally {
    browser.disconnect();
  }
})().catch((error) => {
  console.error(String((error && error.stack) || error));
  process.exit(1);
});
