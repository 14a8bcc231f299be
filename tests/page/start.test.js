// The start sequence: bootstrap, the four reads together, then the update
// check once; a site that cannot be reached; a failed bootstrap.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { healthy, openPage, sample, siteDown, useBrowser } from './harness.js';

useBrowser();

const FOUR = ['fetch_news', 'fetch_patch_notes', 'fetch_realms', 'check_launcher_update'];

describe('start', () => {
  test('bootstrap first, then the four reads together, check_update once after all four settle', async () => {
    const answers = { ...healthy(), bootstrap: 'hold' };
    for (const command of FOUR) answers[command] = 'hold';
    const fake = await openPage(answers);

    const listens = (await fake.allCalls()).filter((c) => c.command.startsWith('listen:'));
    assert.deepEqual(listens.map((c) => c.command).sort(), ['listen:game://exited', 'listen:launcher://progress', 'listen:patch://progress']);
    assert.deepEqual(await fake.commandNames(), ['bootstrap']);
    const [boot] = await fake.calls('bootstrap');
    assert.equal(boot.argCount, 0, 'bootstrap is sent without an argument object');

    await fake.settle('bootstrap', { ok: sample.bootstrap });
    assert.deepEqual((await fake.commandNames()).slice(1).sort(), [...FOUR].sort());
    assert.deepEqual((await fake.calls('fetch_news'))[0].args, { limit: 6 });
    assert.deepEqual((await fake.calls('fetch_patch_notes'))[0].args, { limit: 1 });
    assert.equal((await fake.calls('fetch_realms'))[0].argCount, 0);

    // Three settle, one in failure: still no update check and nothing rendered.
    await fake.settle('fetch_news', { ok: sample.news });
    await fake.settle('fetch_realms', { err: 'could not reach the server' });
    await fake.settle('check_launcher_update', { ok: null });
    assert.equal((await fake.calls('check_update')).length, 0);
    assert.equal(await fake.text('#news-title'), '');

    await fake.settle('fetch_patch_notes', { ok: sample.patchNotes });
    assert.equal((await fake.calls('check_update')).length, 1);
    assert.equal(await fake.text('#news-title'), sample.news[0].title);
    assert.equal(await fake.text('#net-text'), 'Up to date — build 42');
    assert.equal(await fake.attr('#net-dot', 'class'), 'dot online');

    // The page never checks again, also not after polls and PLAY.
    await fake.advance(90_000 * 3);
    await fake.click('#play');
    assert.equal((await fake.calls('check_update')).length, 1);
    assert.deepEqual(await fake.violations(), []);
    assert.deepEqual(fake.errors, []);
    await fake.close();
  });

  test('status reads "Checking for updates…" with a plain dot while the check runs', async () => {
    const fake = await openPage({ ...healthy(), check_update: 'hold' });
    assert.equal(await fake.text('#net-text'), 'Checking for updates…');
    assert.equal(await fake.attr('#net-dot', 'class'), 'dot');
    assert.equal(await fake.text('#file-text'), 'Idle');
    await fake.close();
  });

  test('with the site down the whole screen still renders and PLAY starts the game', async () => {
    const fake = await openPage(siteDown());
    assert.equal(await fake.text('#news-title'), 'News unavailable');
    assert.equal(await fake.text('#news-excerpt'), 'Could not reach the server. This does not affect playing.');
    assert.equal(await fake.text('#news-category'), 'Offline');
    assert.equal(await fake.text('#news-date'), '');
    assert.equal(await fake.page.locator('#news-prev').isDisabled(), true);
    assert.equal(await fake.page.locator('#news-next').isDisabled(), true);
    assert.equal(await fake.text('#realm-list'), 'Realm list unavailable. The game will connect to the realm you last picked.');
    assert.equal(await fake.page.locator('#realm-list .panel-note').count(), 1);
    assert.equal(await fake.hidden('#patch-card'), true);
    assert.equal(await fake.hidden('#launcher-update'), true);
    assert.equal(await fake.text('#net-text'), 'Could not reach the server');
    assert.equal(await fake.attr('#net-dot', 'class'), 'dot offline');
    assert.equal(await fake.text('#file-text'), 'Update check failed');
    assert.equal(await fake.text('#play'), 'Play Game');
    await fake.screenshot('site-down');

    await fake.click('#play');
    assert.equal((await fake.calls('apply_update')).length, 0);
    assert.equal((await fake.calls('play')).length, 1);
    assert.equal(await fake.text('#play-note'), 'Game started.');
    await fake.close();
  });

  test('a failed bootstrap shows its text, renders empty panels, polls, and skips the update check', async () => {
    const fake = await openPage({ ...healthy(), bootstrap: { err: 'something <b>broke</b>' } });
    assert.deepEqual(await fake.commandNames(), ['bootstrap']);
    assert.equal(await fake.text('#net-text'), 'something <b>broke</b>');
    assert.equal(await fake.attr('#net-dot', 'class'), 'dot offline');
    assert.equal(await fake.text('#news-title'), 'News unavailable');
    assert.equal(await fake.page.locator('#realm-list .panel-note').count(), 1);

    await fake.advance(90_000);
    assert.deepEqual(await fake.commandNames(), ['bootstrap', 'fetch_realms']);
    assert.equal(await fake.page.locator('#realm-list .realm').count(), 3);
    assert.equal((await fake.calls('check_update')).length, 0);

    await fake.click('#play');
    assert.deepEqual((await fake.commandNames()).slice(-1), ['play']);
    await fake.close();
  });

  test('the saved server marks its realm only on an exact host and port match', async () => {
    const cases = [
      { server: { host: 'eu2.runeharbor.example', port: 7001 }, selected: ['Greywater'] },
      { server: { host: 'EU2.runeharbor.example', port: 7001 }, selected: [] },
      { server: { host: 'eu2.runeharbor.example', port: 7000 }, selected: [] },
      { server: null, selected: [] },
    ];
    for (const { server, selected } of cases) {
      const fake = await openPage({ ...healthy(), bootstrap: { ok: { ...sample.bootstrap, server } } });
      const marked = await fake.page.locator('.realm[aria-selected="true"] .realm-name').allTextContents();
      assert.deepEqual(marked, selected, JSON.stringify(server));
      assert.equal(await fake.page.locator('.realm[aria-selected="false"]').count(), 3 - selected.length);
      await fake.close();
    }
  });

  test('a launcher update found at start is offered without its notes', async () => {
    const offer = { version: '0.3.0', current: '0.2.1', notes: 'Faster <i>downloads</i>' };
    const fake = await openPage({ ...healthy(), check_launcher_update: { ok: offer } });
    assert.equal(await fake.hidden('#launcher-update'), false);
    assert.equal(await fake.text('#launcher-update-text'), 'Launcher 0.3.0 is available (you have 0.2.1).');
    assert.equal(await fake.page.getByText('Faster').count(), 0);
    await fake.close();
  });
});
