// Drives the dashboard in headless Firefox against the share harness, over
// the browser's own WebDriver BiDi (puppeteer-core, installed by
// scripts/setup; it never fetches a browser: Debian's firefox-esr is used).
//
//     node firefox_check.mjs <share_harness> [--address A] [--other B]
//
// The harness listens on A (127.0.0.1 unless named; netns_browser_check.sh
// runs this inside a network namespace of its own with LAN-like addresses).
// Pairs by the ?c= link and by typing the code, uploads a PDF that the
// library then lists, splits a document and downloads an output and the
// archive, downloads a document on offer, and checks that a page of another
// origin (on B, or another port of A) cannot post to any route.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

const WAIT = 60000; // a bound on each wait, never a pace
let running; // the harness's process

function check(condition, what) {
  if (!condition) throw new Error(what);
}

function makePdf(file, pages) {
  execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-o', file, '-c',
    `/Helvetica findfont 30 scalefont setfont 1 1 ${pages} { /i exch def 72 700 moveto (Page ) show ` +
    'i 10 string cvs show showpage } for']);
}

// The harness, with its output read line by line: "address", "code" and "pairing".
class Harness {
  constructor(binary, work, files, address) {
    this.home = path.join(work, 'home');
    this.process = spawn(binary, ['--address', address, ...files],
      { env: { ...process.env, QUILLO_HOME: this.home }, stdio: ['ignore', 'pipe', 'inherit'] });
    this.lines = [];
    this.waiters = [];
    this.codes = [];
    readline.createInterface({ input: this.process.stdout }).on('line', (line) => {
      const [name, ...rest] = line.trim().split(' ');
      if (name === 'code') this.codes.push(rest.join(' '));
      this.lines.push([name, rest.join(' ')]);
      this.waiters.splice(0).forEach((wake) => wake());
    });
    this.process.on('exit', () => this.waiters.splice(0).forEach((wake) => wake()));
  }

  // The value of the next line named `key` after the ones already read.
  async readUntil(key) {
    const deadline = Date.now() + WAIT;
    for (;;) {
      const index = this.lines.findIndex(([name]) => name === key);
      if (index >= 0) return this.lines.splice(0, index + 1)[index][1];
      check(this.process.exitCode === null, 'the harness ended');
      check(Date.now() < deadline, `the harness printed no "${key}" line`);
      await new Promise((wake) => { this.waiters.push(wake); setTimeout(wake, 1000); });
    }
  }

  code() { return this.codes[this.codes.length - 1]; }

  close() {
    this.process.kill('SIGINT');
    return new Promise((done) => (this.process.exitCode !== null ? done() : this.process.on('exit', done)));
  }
}

// The posts a page of another origin might make for the paired browser: each route, as a form submits it.
const HOSTILE_POSTS = [
  ['/auth', 'application/x-www-form-urlencoded', { code: '000000' }],
  ['/api/jobs', 'text/plain', { '{"op":"ocr","fileIds":["x"],"x":"': '"}' }],
  ['/api/jobs/x/cancel', 'application/x-www-form-urlencoded', { a: 'b' }],
  ['/upload', 'multipart/form-data', { file: 'x' }],
  ['/api/session/end', 'application/x-www-form-urlencoded', { a: 'b' }],
];

const escape = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));

// Serves, on another origin, a page whose form posts at once to one route of the share server.
function hostilePages(address, target) {
  const server = http.createServer((request, response) => {
    const query = new URL(request.url, 'http://x').searchParams;
    const i = Number(query.get('i'));
    const [route, enctype, fields] = HOSTILE_POSTS[i];
    const inputs = Object.entries(fields)
      .map(([k, v]) => `<input type="hidden" name="${escape(k)}" value="${escape(v)}">`).join('');
    const page = `<!DOCTYPE html><form id="f" method="POST" enctype="${enctype}" action="${target}${route}">` +
      `${inputs}</form>` + (query.has('hold') ? '' : '<script>document.getElementById("f").submit();</script>');
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(page);
  });
  return new Promise((ready) => server.listen(0, address, () =>
    ready({ base: `http://${address}:${server.address().port}`, close: () => server.close() })));
}

async function main() {
  const args = process.argv.slice(2);
  const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
  const binary = args[0];
  const address = option('--address', '127.0.0.1');
  const other = option('--other', address);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'share-firefox-'));
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  makePdf(path.join(work, 'Report.pdf'), 3);
  const upload = path.join(work, 'Upload.pdf');
  makePdf(upload, 2);

  const harness = new Harness(binary, work, [path.join(work, 'Report.pdf')], address);
  running = harness.process;
  let hostile;
  let browser;
  let step = 'starting';
  try {
    const base = await harness.readUntil('address');
    await harness.readUntil('pairing');
    hostile = await hostilePages(other, base);
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: path.join(work, 'profile'),
      // Every download is kept in the folder, unasked: here no one can click.
      extraPrefsFirefox: {
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.alwaysOpenPanel': false,
        'dom.block_download_insecure': false,
      },
    });
    let page = await browser.newPage();
    page.setDefaultTimeout(WAIT);
    const text = () => page.$eval('body', (b) => b.innerText);
    // The text of the page once the browser is at a URL that starts with `prefix` and has loaded it.
    const textAt = async (prefix) => {
      const deadline = Date.now() + WAIT;
      for (;;) {
        try {
          if (page.url().startsWith(prefix) &&
              await page.evaluate(() => document.readyState === 'complete')) return await text();
        } catch (error) {
          // The page was replaced while it was asked: ask the next one.
        }
        check(Date.now() < deadline, `the browser did not get to ${prefix}; it is at ${page.url()}`);
        await new Promise((wake) => setTimeout(wake, 100));
      }
    };
    // Asks the page until `test` holds there, across the page's navigations.
    const until = async (test, what) => {
      const deadline = Date.now() + WAIT;
      for (;;) {
        try {
          if (await page.evaluate(test)) return;
        } catch (error) {
          // The page was replaced while it was asked: ask the next one.
        }
        check(Date.now() < deadline, `waited in vain for ${what}`);
        await new Promise((wake) => setTimeout(wake, 100));
      }
    };

    // Clicks a download link and waits until its file has landed whole; the path it landed at.
    const download = async (linkText, suffix) => {
      for (const name of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, name));
      await page.evaluate((t) => [...document.querySelectorAll('a')].find((a) => a.textContent.startsWith(t)).click(),
        linkText);
      return landed(suffix);
    };
    const landed = async (suffix) => {
      const deadline = Date.now() + WAIT;
      for (;;) {
        const names = fs.readdirSync(downloads);
        const found = names.find((n) => n.endsWith(suffix));
        if (found && !names.some((n) => n.endsWith('.part'))) {
          const file = path.join(downloads, found);
          if (fs.statSync(file).size > 0) return file;
        }
        check(Date.now() < deadline, `no ${suffix} download landed; the folder holds ${names}`);
        await new Promise((wake) => setTimeout(wake, 100));
      }
    };

    // Pairing through the ?c= link: the field is filled in.
    step = 'pairing by the link';
    await page.goto(`${base}/?c=${harness.code()}`);
    check(await page.$eval('[name=code]', (f) => f.value) === harness.code(), 'the ?c= link fills in the code');
    await page.click('button.primary');
    await until(() => document.getElementById('files')?.textContent.includes('Report'), 'the dashboard lists Report');
    check((await text()).includes('Paired'), 'the dashboard says it is paired');

    // Disconnect: a new code, typed this time.
    step = 'pairing by typing the code';
    await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Disconnect').click());
    await until(() => document.querySelector('[name=code]') !== null, 'the code page after Disconnect');
    await harness.readUntil('pairing');
    await page.type('[name=code]', harness.code());
    await page.click('button.primary');
    await until(() => document.getElementById('files')?.textContent.includes('Report'), 'the dashboard after typing');

    // An uploaded PDF is picked when it arrives and goes into the library.
    step = 'uploading';
    const picker = await page.$('#picker');
    await picker.uploadFile(upload);
    await until(() => document.getElementById('dropline').textContent.includes('1 ready'), 'the upload to arrive');
    check(fs.existsSync(path.join(harness.home, 'Documents', 'Upload.pdf')), 'the upload is in the library');

    // Pick the Report only and split it; download one output and the archive.
    step = 'splitting and downloading its outputs';
    await page.evaluate(() => document.querySelectorAll('#files .file.on').forEach((f) => f.click()));
    await until(() => !document.querySelector('#files .file.on'), 'every file unpicked');
    await page.evaluate(() => [...document.querySelectorAll('#files .file .name')]
      .find((n) => n.textContent === 'Report').click());
    await until(() => document.querySelectorAll('#files .file.on').length === 1, 'Report picked');
    await page.evaluate(() => [...document.querySelectorAll('button')]
      .find((b) => [...b.querySelectorAll('div')].some((d) => d.textContent === 'Split')).click());
    await page.click('#send');
    await until(() => [...document.querySelectorAll('#results a')].some((a) => a.textContent.startsWith('Download all (3)')),
      'the split to finish');
    const output = await download('Report page 1.pdf', '.pdf');
    execFileSync('qpdf', ['--check', output]);
    const archive = await download('Download all (3)', '.zip');
    const listing = execFileSync('unzip', ['-Z1', archive]).toString().trim().split('\n');
    execFileSync('unzip', ['-tq', archive]);
    check(listing.length === 3, `the archive holds ${listing.length} files, not 3`);

    // A document on offer, fetched by the browser with its session.
    step = 'downloading a document';
    for (const name of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, name));
    await page.evaluate(async () => {
      const files = (await (await fetch('/api/files')).json()).files;
      const a = document.createElement('a');
      a.href = '/file/' + files.find((f) => f.name === 'Report').id;
      document.body.appendChild(a);
      a.click();
    });
    const offered = await landed('Report.pdf');
    check(fs.readFileSync(offered).equals(fs.readFileSync(path.join(harness.home, 'Documents', 'Report.pdf'))),
      'the document downloaded whole');

    step = 'posting from another origin';
    // A page of another origin posts to every route with the browser's cookie where it goes along: each is
    // refused, and the session and its jobs are as they were.
    const jobs = () => page.evaluate(async () => (await (await fetch('/api/jobs')).json()).jobs.length);
    const jobsBefore = await jobs();
    // In a tab of its own: the downloads above leave this one's navigations in doubt.
    const dashboard = page;
    page = await browser.newPage();
    page.setDefaultTimeout(WAIT);
    for (const [i, [route]] of HOSTILE_POSTS.entries()) {
      // The page is loaded with its form held, then posts it from a script, after the evaluation has
      // returned: a navigation that replaces the one being waited for leaves the wait hanging.
      await page.goto(`${hostile.base}/?i=${i}&hold=1`);
      await page.evaluate(() => { setTimeout(() => document.getElementById('f').submit(), 0); });
      const answer = (await textAt(base)).trim();
      check(answer === 'Forbidden', `a post of another origin to ${route} answered ${JSON.stringify(answer.slice(0, 80))}`);
    }
    await page.goto(`${base}/`);
    await until(() => document.getElementById('files')?.textContent.includes('Report'), 'the dashboard, still paired');
    page = dashboard;
    check(await jobs() === jobsBefore, 'no job came from another origin');
    console.log(`firefox (${await browser.version()}): every check passed`);
  } catch (error) {
    error.message = `${step}: ${error.message}`;
    throw error;
  } finally {
    if (browser) await browser.close();
    if (hostile) hostile.close();
    await harness.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// Ended from outside (a test's time-out): the harness goes too.
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    running?.kill('SIGINT');
    process.exit(1);
  });
}

main().then(() => process.exit(0), (error) => {
  console.error(`firefox_check: ${error.stack || error}`);
  process.exit(1);
});
