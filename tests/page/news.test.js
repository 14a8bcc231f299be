// The news card (arrows, dots, cover pictures, dates, opening a story) and
// the release-notes panel with its plain-text rendering.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { APP, FIXED_NOW, SITE, healthy, openPage, sample, useBrowser } from './harness.js';

useBrowser();

const HOUR = 3_600_000;
const DAY = 24 * HOUR;
const HERO = `${APP}/assets/hero.jpg`;

function story(id, extra = {}) {
  return {
    id, slug: `story-${id}`, title: `Story number ${id}`, excerpt: `Excerpt ${id}`,
    category: null, coverImage: null, publishedAt: null, ...extra,
  };
}

async function card(fake) {
  return fake.page.evaluate(() => ({
    title: document.getElementById('news-title').textContent,
    excerpt: document.getElementById('news-excerpt').textContent,
    category: document.getElementById('news-category').textContent,
    date: document.getElementById('news-date').textContent,
    prev: document.getElementById('news-prev').disabled,
    next: document.getElementById('news-next').disabled,
    dots: [...document.querySelectorAll('#news-dots .news-dot')].map((d) => [
      d.getAttribute('aria-label'), d.getAttribute('aria-current'), d.type,
    ]),
  }));
}

/** Waits until the news picture has settled on src and returns it. */
async function pictureSettles(fake, src) {
  await fake.page.waitForFunction((want) => {
    const image = document.getElementById('news-image');
    return image.src === want && image.complete;
  }, src);
  return fake.page.locator('#news-image').evaluate((image) => ({ src: image.src, width: image.naturalWidth }));
}

describe('news card', () => {
  test('arrows and dots move through the stories, never past either end', async () => {
    const fake = await openPage(healthy());
    assert.deepEqual(await card(fake), {
      title: 'The Spring Festival opens its gates', excerpt: 'Lanterns, boat races and a new harbour quest line.',
      category: 'Events', date: 'today', prev: true, next: false,
      dots: [['Story 1', 'true', 'button'], ['Story 2', null, 'button'], ['Story 3', null, 'button']],
    });
    await fake.click('#news-next');
    assert.deepEqual(await card(fake), {
      title: 'Build 42 is live', excerpt: 'Balance changes.', category: 'Server news', date: '10d ago',
      prev: false, next: false,
      dots: [['Story 1', null, 'button'], ['Story 2', 'true', 'button'], ['Story 3', null, 'button']],
    });
    await fake.click('#news-dots .news-dot:nth-child(3)');
    const last = await card(fake);
    assert.equal(last.title, 'Welcome, sailors');
    assert.equal(last.excerpt, '');
    assert.equal(last.category, 'Community');
    assert.deepEqual([last.prev, last.next], [false, true]);
    await fake.page.locator('#news-next').dispatchEvent('click');
    await fake.settled();
    assert.equal((await card(fake)).title, 'Welcome, sailors');
    await fake.click('#news-prev');
    await fake.click('#news-prev');
    assert.equal((await card(fake)).title, sample.news[0].title);
    assert.equal((await fake.calls('open_article')).length, 0, 'arrows and dots do not open a story');
    await fake.close();
  });

  test('one story: both arrows disabled and one current dot', async () => {
    const fake = await openPage({ ...healthy(), fetch_news: { ok: [story(1)] } });
    const shown = await card(fake);
    assert.deepEqual([shown.prev, shown.next], [true, true]);
    assert.deepEqual(shown.dots, [['Story 1', 'true', 'button']]);
    await fake.close();
  });

  test('an empty story list shows the unavailable card', async () => {
    const fake = await openPage({ ...healthy(), fetch_news: { ok: [] } });
    const shown = await card(fake);
    assert.equal(shown.title, 'News unavailable');
    assert.equal(shown.category, 'Offline');
    assert.deepEqual(shown.dots, []);
    await fake.click('#news-card');
    assert.equal((await fake.calls('open_article')).length, 0);
    await fake.close();
  });

  test('a click on the card opens the shown story; a refusal is ignored', async () => {
    const fake = await openPage({ ...healthy(), open_article: { err: 'could not open your browser: no' } });
    await fake.click('#news-next');
    await fake.click('#news-figure');
    await fake.click('#news-title');
    assert.deepEqual((await fake.calls('open_article')).map((c) => c.args), [{ slug: 'patch-42' }, { slug: 'patch-42' }]);
    assert.equal(await fake.text('#play-note'), '');
    assert.equal(await fake.text('#net-text'), 'Up to date — build 42');
    await fake.close();
  });

  test('cover pictures: site covers load, anything else falls back to the built-in picture once', async () => {
    const cases = [
      [null, HERO, true],
      ['', HERO, true],
      ['/covers/a.png', `${SITE}/covers/a.png`, true],
      ['../../covers/b.png', `${SITE}/covers/b.png`, true],
      [`${SITE}/covers/c.png`, `${SITE}/covers/c.png`, true],
      ['/missing/d.png', HERO, true],
      ['https://elsewhere.example/covers/e.png', HERO, true],
      ['http://runeharbor.example/covers/f.png', HERO, true],
    ];
    const news = cases.map(([cover], index) => story(index + 1, { coverImage: cover }));
    const fake = await openPage({ ...healthy(), fetch_news: { ok: news } });
    for (const [index, [cover, src]] of cases.entries()) {
      if (index > 0) await fake.click('#news-next');
      const picture = await pictureSettles(fake, src);
      assert.ok(picture.width > 0, `${cover} shows a picture`);
    }
    const covers = fake.requests.filter((url) => !url.startsWith(APP));
    assert.deepEqual(covers, [
      `${SITE}/covers/a.png`, `${SITE}/covers/b.png`, `${SITE}/covers/c.png`, `${SITE}/missing/d.png`,
    ], 'only covers under the site origin are fetched');
    await fake.close();
  });

  test('a cover refused while the origin is unknown gives the built-in picture, and so does a failing fallback', async () => {
    const fake = await openPage({
      ...healthy(),
      bootstrap: { ok: { ...sample.bootstrap, origin: '' } },
      fetch_news: { ok: [story(1, { coverImage: '/covers/a.png' }), story(2, { coverImage: 'data:image/png;base64,AAAA' })] },
    });
    assert.deepEqual(await pictureSettles(fake, HERO), { src: HERO, width: 1280 });
    await fake.click('#news-next');
    const picture = await pictureSettles(fake, HERO);
    assert.equal(picture.src, HERO, 'a broken data: picture falls back too');
    await fake.close();
  });

  test('the age of a story', async () => {
    const at = (ms) => new Date(FIXED_NOW - ms).toISOString();
    const cases = [
      [at(23 * HOUR), 'today'],
      [at(-5 * DAY), 'today'],
      [at(36 * HOUR), '1d ago'],
      [at(2 * DAY), '2d ago'],
      [at(29 * DAY + 23 * HOUR), '29d ago'],
      [at(30 * DAY), '2/12/2026'],
      ['2026-03-12', '2d ago'],
      ['not a date', ''],
      ['', ''],
      [null, ''],
    ];
    const news = cases.map(([publishedAt], index) => story(index + 1, { publishedAt }));
    const fake = await openPage({ ...healthy(), fetch_news: { ok: news } });
    for (const [index, [publishedAt, date]] of cases.entries()) {
      if (index > 0) await fake.click('#news-next');
      assert.equal(await fake.text('#news-date'), date, String(publishedAt));
    }
    await fake.close();
  });
});

describe('release notes', () => {
  const note = sample.patchNotes[0];

  test('the panel shows the newest note collapsed, toggles, and opens its page', async () => {
    const fake = await openPage({ ...healthy(), open_patch_notes: { err: 'is not a valid URL' } });
    assert.equal(await fake.hidden('#patch-card'), false);
    assert.equal(await fake.text('#patch-heading'), "What's new in 1.4.0");
    assert.equal(await fake.text('#patch-summary'), 'Boat races and a calmer harbour');
    assert.equal(await fake.hidden('#patch-body'), true);
    assert.equal(await fake.text('#patch-toggle'), 'Show');
    assert.equal(await fake.hidden('#patch-link'), false);
    assert.equal(await fake.text('#patch-body'),
      'HIGHLIGHTS\n  \u2022 Boat races every evening\n  \u2022 Harbour fog is lighter\n\n\nFIXES\n  \u2022 The /who list sorts by name');

    await fake.click('#patch-toggle');
    assert.equal(await fake.hidden('#patch-body'), false);
    assert.equal(await fake.text('#patch-toggle'), 'Hide');
    await fake.screenshot('release-notes-open');
    await fake.click('#patch-toggle');
    assert.equal(await fake.hidden('#patch-body'), true);
    assert.equal(await fake.text('#patch-toggle'), 'Show');

    await fake.click('#patch-link');
    assert.deepEqual((await fake.calls('open_patch_notes')).map((c) => c.args), [{ version: '1.4.0' }]);
    assert.equal(await fake.text('#play-note'), '');
    await fake.close();
  });

  test('without a headline the title is the summary; an empty body stays empty', async () => {
    const fake = await openPage({ ...healthy(), fetch_patch_notes: { ok: [{ ...note, headline: null, body: '' }] } });
    assert.equal(await fake.text('#patch-summary'), 'Tides of Spring');
    assert.equal(await fake.text('#patch-body'), '');
    assert.equal(await fake.hidden('#patch-body'), true);
    await fake.close();
  });

  test('no note, or a failed read, keeps the panel hidden', async () => {
    for (const answer of [{ ok: [] }, { err: 'the server answered 404' }]) {
      const fake = await openPage({ ...healthy(), fetch_patch_notes: answer });
      assert.equal(await fake.hidden('#patch-card'), true);
      await fake.close();
    }
  });

  test('plain-text rendering of release-note bodies', async () => {
    const cases = [
      ['## Highlights\n- **Boat** races', 'HIGHLIGHTS\n  \u2022 Boat races'],
      ['####### seven is not a heading', '####### seven is not a heading'],
      ['###### six\tis', 'SIX\tIS'],
      ['#nospace', '#nospace'],
      ['intro\r\n# Title\r\nbody', 'intro\n\nTITLE\nbody'],
      ['**a** and **b**', 'a and b'],
      ['****', '****'],
      ['an *emphasis* and a*star* and 2 * 3 * 4', 'an emphasis and a*star* and 2 * 3 * 4'],
      ['*start* of line', 'start of line'],
      ['use `/who` and `` here', 'use /who and  here'],
      ['list:\n   * nested item', 'list:\n  \u2022 nested item'],
      ['* lone item', '\u2022 lone item'],
      ['-no space', '-no space'],
      ['list:\n  - **bold** *it* `code`', 'list:\n  \u2022 bold it code'],
      ['<b>tags</b> & <script>x()</script>', '<b>tags</b> & <script>x()</script>'],
      ['\n\n  padded  \n\n', 'padded'],
      [null, ''],
    ];
    const fake = await openPage(healthy());
    for (const [body, text] of cases) {
      const got = await fake.page.evaluate(async (input) => (await import('./main.js')).asPlainText(input), body);
      assert.equal(got, text, JSON.stringify(body));
    }
    await fake.close();
  });
});
