// The window at 1090 × 657: nothing scrolls as a whole, PLAY stays in view
// with long contents, fonts and pictures are embedded, the content security
// policy is never violated, hidden always hides, and outside text stays text.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { APP, SITE, healthy, openPage, sample, useBrowser } from './harness.js';

useBrowser();

const WIDTH = 1090;
const HEIGHT = 657;

function manyRealms(count) {
  return Array.from({ length: count }, (_, i) => ({
    id: i + 1, name: `Realm ${i + 1} of the very long named western archipelago`, tagline: i % 2 ? null : 'A tagline that goes on and on and on',
    host: `r${i + 1}.runeharbor.example`, port: 7000 + i, status: i % 3 ? 'online' : 'offline', onlineCount: 100 * i,
  }));
}

/** Boxes that overflow the window or scroll the page as a whole. */
async function layoutFaults(fake, { overlay = false } = {}) {
  return fake.page.evaluate(([width, height, overlaid]) => {
    const faults = [];
    const root = document.scrollingElement;
    if (root.scrollHeight > height || root.scrollWidth > width) faults.push(`page scrolls ${root.scrollWidth}×${root.scrollHeight}`);
    if (window.innerWidth !== width || window.innerHeight !== height) faults.push('window size');
    for (const id of ['app', 'titlebar', 'rail', 'body', 'play', 'progress', 'play-area', 'news-card', 'realm-panel']) {
      const box = document.getElementById(id).getBoundingClientRect();
      if (box.bottom > height + 0.5 || box.right > width + 0.5 || box.top < 0 || box.left < 0) faults.push(`${id} outside the window`);
    }
    const play = document.getElementById('play').getBoundingClientRect();
    if (play.height < 30) faults.push('PLAY squeezed');
    const hit = document.elementFromPoint(play.left + play.width / 2, play.top + play.height / 2);
    if (!overlaid && (!hit || !hit.closest('#play'))) faults.push('PLAY covered');
    return faults;
  }, [WIDTH, HEIGHT, overlay]);
}

describe('layout', () => {
  test('the ordinary screen fits the window without a scroll bar', async () => {
    const fake = await openPage(healthy());
    assert.deepEqual(await layoutFaults(fake), []);
    const grid = await fake.page.evaluate(() => {
      const rail = document.getElementById('rail').getBoundingClientRect();
      const bar = document.getElementById('titlebar').getBoundingClientRect();
      const tab = document.getElementById('settings-tab').getBoundingClientRect();
      const right = document.querySelectorAll('.column')[1].getBoundingClientRect();
      return { rail: Math.round(rail.width), bar: Math.round(bar.height), tab: Math.round(tab.width), right: Math.round(right.width) };
    });
    assert.deepEqual(grid, { rail: 92, bar: 34, tab: 92, right: 300 });
    await fake.screenshot('main');
    await fake.close();
  });

  test('40 realms, a long log, an open long release note and an offer still leave PLAY in view', async () => {
    const longNote = {
      ...sample.patchNotes[0],
      headline: 'A headline long enough to need far more than the single line the summary has room for in the panel',
      body: Array.from({ length: 80 }, (_, i) => `- change number ${i} with a_very_long_unbroken_identifier_${'x'.repeat(120)}`).join('\n'),
    };
    const fake = await openPage({
      ...healthy(),
      fetch_realms: { ok: manyRealms(40) },
      fetch_patch_notes: { ok: [longNote] },
      fetch_news: { ok: [{ ...sample.news[0], title: 'T'.repeat(300), excerpt: 'word '.repeat(400) }] },
      check_launcher_update: { ok: { version: '0.3.0', current: '0.2.1', notes: null } },
      play: { err: { code: 'died_immediately', message: 'the game closed at once', detail: `${'a'.repeat(500)}\n`.repeat(60) } },
    });
    await fake.click('#patch-toggle');
    await fake.click('#play');
    assert.equal(await fake.hidden('#play-log'), false);
    assert.deepEqual(await layoutFaults(fake), []);

    const boxes = await fake.page.evaluate(() => {
      const scrolls = (id) => {
        const node = document.getElementById(id);
        return node.scrollHeight > node.clientHeight && getComputedStyle(node).overflowY === 'auto';
      };
      const title = document.getElementById('news-title');
      const excerpt = document.getElementById('news-excerpt');
      const line = parseFloat(getComputedStyle(excerpt).lineHeight);
      const excerptLines = Math.round((excerpt.clientHeight - parseFloat(getComputedStyle(excerpt).paddingTop) - parseFloat(getComputedStyle(excerpt).paddingBottom)) / line);
      return {
        realms: scrolls('realm-list'), notes: scrolls('patch-body'), log: scrolls('play-log'),
        titleOneLine: title.scrollWidth > title.clientWidth && title.clientHeight < 40,
        excerptLines,
      };
    });
    assert.deepEqual(boxes, { realms: true, notes: true, log: true, titleOneLine: true, excerptLines: 2 });
    await fake.screenshot('crowded');
    await fake.close();
  });

  test('a tall settings sheet scrolls inside itself within the window', async () => {
    const installRoot = '/home/player/'.concat('a-very-long-folder-name/'.repeat(120));
    const fake = await openPage({ ...healthy(), bootstrap: { ok: { ...sample.bootstrap, installRoot } } });
    await fake.click('#settings-tab');
    const sheet = await fake.page.locator('#settings-sheet').evaluate((node) => {
      const box = node.getBoundingClientRect();
      return { top: box.top, bottom: box.bottom, width: box.width, scrolls: node.scrollHeight > node.clientHeight };
    });
    assert.ok(sheet.top >= 0 && sheet.bottom <= HEIGHT * 0.82 + sheet.top, JSON.stringify(sheet));
    assert.equal(sheet.width, 460);
    assert.equal(sheet.scrolls, true);
    assert.deepEqual(await layoutFaults(fake, { overlay: true }), []);
    await fake.close();
  });
});

describe('embedded resources and the content security policy', () => {
  test('fonts and pictures come from the page with the network blocked; no policy violation', async () => {
    const fake = await openPage(healthy());
    const fonts = await fake.page.evaluate(async () => {
      await document.fonts.ready;
      return {
        faces: [...document.fonts].map((f) => `${f.family} ${f.status}`).sort(),
        display: document.fonts.check('700 16px Cinzel'),
        body: document.fonts.check('15px Figtree'),
        title: getComputedStyle(document.getElementById('news-title')).fontFamily,
        text: getComputedStyle(document.getElementById('net-text')).fontFamily,
      };
    });
    assert.deepEqual(fonts.faces, ['Cinzel loaded', 'Figtree loaded']);
    assert.equal(fonts.display, true);
    assert.equal(fonts.body, true);
    assert.match(fonts.title, /^Cinzel/);
    assert.match(fonts.text, /^Figtree/);

    const pictures = await fake.page.evaluate(() => [...document.images].map((i) => [i.getAttribute('src'), i.naturalWidth > 0]));
    assert.ok(pictures.every(([, loaded]) => loaded), JSON.stringify(pictures));
    const outside = fake.requests.filter((url) => !url.startsWith(APP) && !url.startsWith(`${SITE}/covers/`));
    assert.deepEqual(outside, []);
    assert.deepEqual(await fake.violations(), []);
    assert.deepEqual(fake.errors, []);
    await fake.close();
  });

  test('the policy is really enforced on the page', async () => {
    const fake = await openPage(healthy());
    const outcome = await fake.page.evaluate(() => {
      const probe = document.createElement('div');
      probe.setAttribute('style', 'width: 123px');
      document.body.append(probe);
      const script = document.createElement('script');
      script.textContent = 'window.__inline = true';
      document.body.append(script);
      return { styled: getComputedStyle(probe).width === '123px', inline: window.__inline === true };
    });
    await fake.settled();
    assert.deepEqual(outcome, { styled: false, inline: false });
    const violations = await fake.violations();
    assert.ok(violations.some((v) => v.startsWith('style-src')), JSON.stringify(violations));
    assert.ok(violations.some((v) => v.startsWith('script-src')), JSON.stringify(violations));
    await fake.close();
  });

  test('hidden always hides, whatever display the rules give', async () => {
    const fake = await openPage(healthy());
    const shown = await fake.page.evaluate(() => [...document.querySelectorAll('[hidden]')]
      .filter((node) => getComputedStyle(node).display !== 'none').map((node) => node.id));
    assert.deepEqual(shown, []);
    const settings = await fake.page.evaluate(() => {
      const node = document.getElementById('settings');
      node.hidden = false;
      const open = getComputedStyle(node).display;
      node.hidden = true;
      return open;
    });
    assert.equal(settings, 'grid');
    await fake.close();
  });

  test('markup in every network field, refusal and log tail stays literal text', async () => {
    const evil = (field) => `<img src=x onerror="window.__pwned='${field}'"><b>${field}</b>`;
    const story = {
      id: 1, slug: evil('slug'), title: evil('title'), excerpt: evil('excerpt'), category: evil('category'),
      coverImage: 'javascript:window.__pwned="cover"', publishedAt: evil('date'),
    };
    const realm = { id: 1, name: evil('name'), tagline: evil('tagline'), host: 'h', port: 1, status: evil('status'), onlineCount: 1 };
    const realm2 = { ...realm, id: 2, tagline: null, host: evil('host') };
    const note = { version: evil('version'), title: evil('ptitle'), headline: evil('headline'), body: evil('body'), releasedAt: null, url: null };
    const fake = await openPage({
      ...healthy(),
      bootstrap: { ok: { installRoot: evil('root'), origin: SITE, server: null } },
      fetch_news: { ok: [story] },
      fetch_realms: { ok: [realm, realm2] },
      fetch_patch_notes: { ok: [note] },
      check_launcher_update: { ok: { version: evil('lversion'), current: evil('current'), notes: null } },
      check_update: { ok: { version: evil('build'), files: 1, bytes: 5 } },
      apply_update: { err: { code: 'not_published', message: evil('message') } },
      select_realm: { err: evil('select') },
      read_settings: { err: evil('settings') },
    });
    await fake.click('#patch-toggle');
    await fake.click('#play');
    await fake.click('#settings-tab');
    await fake.emit('patch://progress', { file: `data\\${evil('file')}`, fileDone: 1, fileTotal: 2, totalDone: 1, totalBytes: 2, phase: 'downloading' });
    await fake.emit('game://exited', { code: 1, logTail: evil('log') });

    const texts = await fake.page.evaluate(() => Object.fromEntries(
      ['news-title', 'news-excerpt', 'news-category', 'patch-heading', 'patch-summary', 'patch-body', 'realm-list',
        'launcher-update-text', 'net-text', 'play-log', 'file-text', 'install-path', 'settings-note']
        .map((id) => [id, document.getElementById(id).textContent]),
    ));
    assert.equal(texts['news-title'], evil('title'));
    assert.equal(texts['news-excerpt'], evil('excerpt'));
    assert.equal(texts['news-category'], evil('category'));
    assert.equal(texts['patch-heading'], `What's new in ${evil('version')}`);
    assert.equal(texts['patch-summary'], evil('headline'));
    assert.equal(texts['patch-body'], evil('body'));
    assert.ok(texts['realm-list'].includes(evil('name')) && texts['realm-list'].includes(evil('tagline')) && texts['realm-list'].includes(`${evil('host')}:1`));
    assert.equal(texts['launcher-update-text'], `Launcher ${evil('lversion')} is available (you have ${evil('current')}).`);
    assert.equal(texts['net-text'], 'Updating…');
    assert.equal(texts['play-log'], evil('log'));
    assert.equal(texts['file-text'], `Downloading ${evil('file').split('/').pop()}`);
    assert.equal(texts['install-path'], evil('root'));
    assert.equal(texts['settings-note'], evil('settings'));

    await fake.click('#settings-close');
    await fake.page.locator('.realm').first().click();
    await fake.settled();
    assert.equal(await fake.text('#play-note'), evil('select'));

    const injected = await fake.page.evaluate(() => ({
      elements: document.querySelectorAll('#app img:not(#rail-logo):not(#news-image), #app b, #settings b').length,
      pwned: window.__pwned ?? null,
    }));
    assert.deepEqual(injected, { elements: 0, pwned: null });
    assert.equal(await fake.attr('.realm-status >> nth=0', 'data-status'), evil('status'));
    await fake.close();
  });
});
