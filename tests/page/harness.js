// Test harness for the launcher page: Debian's Chromium driven by
// playwright-core, the page served from src/ under the launcher's real
// content security policy, and a fake window.launcher that records every
// call, answers from a per-test script and raises events.

import { after, before } from 'node:test';
import { mkdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const pageRoot = join(here, '..', '..', 'src');
export const artifacts = join(here, 'artifacts');

/** Where the page is served from in the tests (the shell's own scheme stands here). */
export const APP = 'http://launcher.test';
/** The site origin built into the policy; covers may load only from here. */
export const SITE = 'https://runeharbor.example';

/** The launcher's content security policy, with the built-in site origin. */
export function contentSecurityPolicy(site = SITE) {
  return [
    "default-src 'self'",
    `img-src 'self' ${site} data:`,
    "script-src 'self'",
    "style-src 'self'",
    "font-src 'self'",
    "connect-src 'self' ipc: http://ipc.localhost",
    "object-src 'none'",
    "base-uri 'none'",
    "frame-src 'none'",
  ].join('; ');
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
};

// The site's cover picture in the tests: any small real PNG.
const COVER = readFileSync(join(pageRoot, 'assets', 'emblem.png'));

export const FIXED_NOW = Date.parse('2026-03-14T12:00:00Z');

let browser;

/**
 * Starts one headless Chromium for the test file that calls it. Playwright
 * gives every launch a fresh profile folder of its own (--user-data-dir).
 */
export function useBrowser() {
  before(async () => {
    browser = await chromium.launch({
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    });
  });
  after(async () => {
    await browser?.close();
  });
}

// ------------------------------------------------------------------ sample data

export const sample = {
  bootstrap: {
    installRoot: '/home/player/Runeharbor Online',
    origin: SITE,
    server: { host: 'eu2.runeharbor.example', port: 7001 },
  },
  news: [
    {
      id: 3, slug: 'spring-festival', title: 'The Spring Festival opens its gates',
      excerpt: 'Lanterns, boat races and a new harbour quest line.', category: 'Events',
      coverImage: '/covers/festival.png', publishedAt: '2026-03-13T18:00:00Z',
    },
    {
      id: 2, slug: 'patch-42', title: 'Build 42 is live', excerpt: 'Balance changes.',
      category: null, coverImage: null, publishedAt: '2026-03-04T09:00:00Z',
    },
    {
      id: 1, slug: 'welcome', title: 'Welcome, sailors', excerpt: null,
      category: 'Community', coverImage: 'https://runeharbor.example/covers/welcome.png',
      publishedAt: '2025-12-01T09:00:00Z',
    },
  ],
  patchNotes: [
    {
      version: '1.4.0', title: 'Tides of Spring', headline: 'Boat races and a calmer harbour',
      body: '## Highlights\n- **Boat races** every evening\n- Harbour fog is *lighter*\n\n## Fixes\n- The `/who` list sorts by name',
      releasedAt: '2026-03-12T10:00:00Z', url: null,
    },
  ],
  realms: [
    { id: 1, name: 'Saltmarsh', tagline: 'Classic rules', host: 'eu1.runeharbor.example', port: 7000, status: 'online', onlineCount: 1204 },
    { id: 2, name: 'Greywater', tagline: null, host: 'eu2.runeharbor.example', port: 7001, status: 'online', onlineCount: 87 },
    { id: 3, name: 'Ashfall', tagline: '', host: 'na1.runeharbor.example', port: 7000, status: 'offline', onlineCount: null },
  ],
  settings: { width: 1280, height: 720, windowed: true, fullWindow: false, sound: true },
};

/** Answers of a healthy site with nothing to update. */
export function healthy() {
  return {
    bootstrap: { ok: sample.bootstrap },
    fetch_news: { ok: sample.news },
    fetch_patch_notes: { ok: sample.patchNotes },
    fetch_realms: { ok: sample.realms },
    check_launcher_update: { ok: null },
    check_update: { ok: { version: 42, files: 0, bytes: 0 } },
    apply_update: { ok: null },
    play: { ok: null },
    select_realm: { ok: null },
    open_external: { ok: null },
    open_article: { ok: null },
    open_patch_notes: { ok: null },
    read_settings: { ok: sample.settings },
    write_settings: { ok: null },
    apply_launcher_update: 'hold',
  };
}

/** Answers of a site that cannot be reached. */
export function siteDown() {
  return {
    ...healthy(),
    fetch_news: { err: 'could not reach the server' },
    fetch_patch_notes: { err: 'could not reach the server' },
    fetch_realms: { err: 'could not reach the server' },
    check_update: { err: { code: 'error', message: 'could not reach the server' } },
  };
}

// ------------------------------------------------------------------ the fake page API

// Runs in the page before any of its scripts. An answer is { ok: value },
// { err: value } or 'hold' (the test settles it later); a list of answers is
// used one per call, its last entry for every further call.
function installFake(answers) {
  const calls = [];
  const pending = [];
  const listeners = new Map();
  const violations = [];
  const plan = Object.fromEntries(
    Object.entries(answers).map(([command, answer]) => [command, Array.isArray(answer) ? answer : [answer]]),
  );
  const seq = () => calls.length;

  function answerFor(command) {
    const list = plan[command];
    if (!list) return { err: `Command ${command} not found` };
    return list.length > 1 ? list.shift() : list[0];
  }

  function invoke(command, ...rest) {
    const call = { command, args: rest.length ? rest[0] : undefined, argCount: rest.length, at: seq() };
    calls.push(call);
    const answer = answerFor(command);
    return new Promise((resolve, reject) => {
      if (answer === 'hold') pending.push({ command, resolve, reject });
      else if ('err' in answer) reject(structuredClone(answer.err));
      else resolve(structuredClone(answer.ok));
    });
  }

  window.launcher = {
    invoke,
    listen(event, handler) {
      calls.push({ command: `listen:${event}`, at: seq() });
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push(handler);
      return Promise.resolve(() => {
        listeners.set(event, listeners.get(event).filter((h) => h !== handler));
      });
    },
    window: {
      minimize() { calls.push({ command: 'window:minimize', at: seq() }); return Promise.resolve(); },
      close() { calls.push({ command: 'window:close', at: seq() }); return Promise.resolve(); },
      startDragging() { calls.push({ command: 'window:startDragging', at: seq() }); return Promise.resolve(); },
    },
  };

  document.addEventListener('securitypolicyviolation', (e) => {
    violations.push(`${e.violatedDirective} ${e.blockedURI}`);
  });

  window.__fake = {
    calls,
    violations,
    pendingCommands: () => pending.map((p) => p.command),
    /** Settles the oldest held call of a command with { ok } or { err }. */
    settle(command, answer) {
      const index = pending.findIndex((p) => p.command === command);
      if (index < 0) throw new Error(`no held call of ${command}`);
      const [held] = pending.splice(index, 1);
      if ('err' in answer) held.reject(answer.err);
      else held.resolve(answer.ok);
    },
    /** Changes the answers of later calls of a command. */
    script(command, answer) {
      plan[command] = Array.isArray(answer) ? answer : [answer];
    },
    emit(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler({ event, payload });
    },
  };
}

/**
 * Opens the page with the given answers. Options: clock (install Playwright's
 * fake clock at FIXED_NOW, default true), viewport, reducedMotion.
 */
export async function openPage(answers, options = {}) {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1090, height: 657 },
    reducedMotion: options.reducedMotion ?? 'reduce',
    locale: 'en-US',
    timezoneId: 'UTC',
  });
  context.setDefaultTimeout(5000);
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await context.route('**/*', (route) => serve(route, requests));
  if (options.clock !== false) {
    // Time stands still unless a test moves it on (advance).
    const now = options.now ?? FIXED_NOW;
    await page.clock.install({ time: now - 60_000 });
    await page.clock.pauseAt(now);
  }
  await page.addInitScript(installFake, answers);
  await page.goto(`${APP}/index.html`);
  const fake = new Fake(page, requests, errors);
  await fake.settled();
  return fake;
}

async function serve(route, requests) {
  const url = new URL(route.request().url());
  requests.push(url.href);
  if (url.origin === APP) {
    const path = normalize(decodeURIComponent(url.pathname)).replace(/^[/\\]+/, '');
    const file = join(pageRoot, path);
    if (!file.startsWith(pageRoot + sep) || !isFile(file)) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({
      status: 200,
      headers: {
        'content-type': types[extname(file)] ?? 'application/octet-stream',
        'content-security-policy': contentSecurityPolicy(),
      },
      body: readFileSync(file),
    });
  }
  if (url.origin === SITE && url.pathname.startsWith('/covers/')) {
    return route.fulfill({ status: 200, contentType: 'image/png', body: COVER });
  }
  if (url.origin === SITE) return route.fulfill({ status: 404, body: '' });
  return route.abort('internetdisconnected');
}

function isFile(path) {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

/** The test's handle on one open page and its fake page API. */
export class Fake {
  constructor(page, requests, errors) {
    this.page = page;
    this.requests = requests;
    this.errors = errors;
  }

  /** Lets every answer and render already due happen. */
  async settled() {
    // Two rounds of a message task, which the fake clock leaves alone: every
    // answer already given and every render it causes has run by then.
    for (let round = 0; round < 2; round += 1) {
      await this.page.evaluate(() => new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      }));
    }
  }

  /** Every recorded invoke call (not listen or window calls). */
  async calls(command) {
    const calls = await this.page.evaluate(() => window.__fake.calls);
    return calls.filter((c) => (command ? c.command === command : !c.command.includes(':')));
  }

  async commandNames() {
    return (await this.calls()).map((c) => c.command);
  }

  async allCalls() {
    return this.page.evaluate(() => window.__fake.calls);
  }

  async pending() {
    return this.page.evaluate(() => window.__fake.pendingCommands());
  }

  async settle(command, answer) {
    await this.page.evaluate(([c, a]) => window.__fake.settle(c, a), [command, answer]);
    await this.settled();
  }

  async script(command, answer) {
    await this.page.evaluate(([c, a]) => window.__fake.script(c, a), [command, answer]);
  }

  async emit(event, payload) {
    await this.page.evaluate(([e, p]) => window.__fake.emit(e, p), [event, payload]);
    await this.settled();
  }

  async violations() {
    return this.page.evaluate(() => window.__fake.violations);
  }

  async click(selector) {
    await this.page.click(selector);
    await this.settled();
  }

  async text(selector) {
    return this.page.locator(selector).textContent();
  }

  async hidden(selector) {
    return this.page.locator(selector).evaluate((node) => node.hidden);
  }

  async attr(selector, name) {
    return this.page.locator(selector).getAttribute(name);
  }

  /** Moves the fake clock on, firing the timers that fall due. */
  async advance(ms) {
    await this.page.clock.runFor(ms);
    await this.settled();
  }

  async screenshot(name) {
    mkdirSync(artifacts, { recursive: true });
    await this.page.screenshot({ path: join(artifacts, `${name}.png`) });
  }

  async close() {
    await this.page.context().close();
  }
}
