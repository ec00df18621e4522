// A measurement, not a test: Lighthouse's audit of the page as a phone sees
// it (its default, mobile settings: a small screen, a slow processor and a
// slow network, simulated), on Debian's Chromium, the page served by
// web/serve.mjs as `make play-web` serves it. Prints the four categories'
// scores and every audit that did not pass in full.
//   node tests/web/lighthouse/audit.mjs build-web
import {existsSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import {serve} from '../../../web/serve.mjs';

const site = process.argv[2];
const chromium = process.env.QUORREL_CHROMIUM || '/usr/bin/chromium';
if (!site || !existsSync(join(site, 'index.html'))) throw new Error('usage: audit.mjs SITE (the built page: make web)');
if (!existsSync(chromium)) throw new Error(`no Chromium at ${chromium}`);

const server = await serve(site);
const profile = mkdtempSync(join(tmpdir(), 'quorrel-lighthouse-'));
const flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const chrome = await chromeLauncher.launch({chromePath: chromium, chromeFlags: flags, userDataDir: profile});
try {
  const url = `http://127.0.0.1:${server.address().port}/`;
  const result = await lighthouse(url, {port: chrome.port, output: 'json', logLevel: 'error',
                                        onlyCategories: ['performance', 'accessibility', 'best-practices', 'seo']});
  const lhr = result.lhr;
  if (lhr.runtimeError) throw new Error(`Lighthouse: ${lhr.runtimeError.message}`);
  console.log(`Lighthouse ${lhr.lighthouseVersion}, ${lhr.configSettings.formFactor}, on ${lhr.environment.hostUserAgent}`);
  for (const category of Object.values(lhr.categories)) {
    console.log(`${category.title}: ${category.score === null ? 'none' : category.score.toFixed(2)}`);
    for (const ref of category.auditRefs) {
      const audit = lhr.audits[ref.id];
      if (ref.weight > 0 && audit.score !== null && audit.score < 1)
        console.log(`  ${audit.title}: ${audit.score.toFixed(2)}${audit.displayValue ? ` (${audit.displayValue})` : ''}`);
    }
  }
} finally {
  await chrome.kill();
  await new Promise((done) => server.close(done));
  rmSync(profile, {recursive: true, force: true});
}
