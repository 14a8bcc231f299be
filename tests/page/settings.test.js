// The settings sheet, the title bar's window buttons and the rail's links.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { healthy, openPage, sample, useBrowser } from './harness.js';

useBrowser();

async function fields(fake) {
  return fake.page.evaluate(() => ({
    width: document.getElementById('set-width').value,
    height: document.getElementById('set-height').value,
    windowed: document.getElementById('set-windowed').checked,
    fullWindow: document.getElementById('set-fullwindow').checked,
    sound: document.getElementById('set-sound').checked,
  }));
}

describe('settings sheet', () => {
  test('the tab opens it and reads config.ini on every opening; close, overlay and Escape close it', async () => {
    const fake = await openPage(healthy());
    assert.equal(await fake.hidden('#settings'), true);
    await fake.page.keyboard.press('Escape');
    assert.equal((await fake.calls('read_settings')).length, 0, 'Escape does nothing while the sheet is hidden');

    await fake.click('#settings-tab');
    assert.equal(await fake.hidden('#settings'), false);
    assert.equal(await fake.attr('#settings-tab', 'aria-expanded'), 'true');
    assert.equal(await fake.text('#install-path'), sample.bootstrap.installRoot);
    assert.deepEqual(await fields(fake), { width: '1280', height: '720', windowed: true, fullWindow: false, sound: true });
    assert.equal((await fake.calls('read_settings'))[0].argCount, 0);
    await fake.screenshot('settings');

    await fake.click('#settings-sheet');
    assert.equal(await fake.hidden('#settings'), false, 'a click inside the sheet keeps it open');
    await fake.click('#settings-close');
    assert.equal(await fake.hidden('#settings'), true);
    assert.equal(await fake.attr('#settings-tab', 'aria-expanded'), 'false');

    await fake.click('#settings-tab');
    await fake.page.mouse.click(30, 300);
    await fake.settled();
    assert.equal(await fake.hidden('#settings'), true, 'a click on the overlay closes it');

    await fake.click('#settings-tab');
    await fake.page.keyboard.press('Escape');
    await fake.settled();
    assert.equal(await fake.hidden('#settings'), true);

    await fake.click('#settings-tab');
    await fake.page.locator('#settings-tab').dispatchEvent('click');
    await fake.settled();
    assert.equal(await fake.hidden('#settings'), true, 'the tab closes an open sheet');
    assert.equal((await fake.calls('read_settings')).length, 4);
    await fake.close();
  });

  test('a refused read shows its text and keeps the fields', async () => {
    const fake = await openPage({
      ...healthy(), read_settings: [{ ok: sample.settings }, { err: 'could not read config.ini: <denied>' }],
    });
    await fake.click('#settings-tab');
    await fake.page.fill('#set-width', '1600');
    await fake.click('#settings-close');
    await fake.click('#settings-tab');
    assert.equal(await fake.text('#settings-note'), 'could not read config.ini: <denied>');
    assert.equal((await fields(fake)).width, '1600');
    await fake.close();
  });

  test('Save sends the fields; an empty number sends 0; the note shows the outcome', async () => {
    const fake = await openPage({
      ...healthy(),
      write_settings: [{ ok: null }, { err: 'invalid args `settings` for command `write_settings`: invalid type' }],
    });
    await fake.click('#settings-tab');
    await fake.page.fill('#set-width', '');
    await fake.page.fill('#set-height', '1080');
    await fake.page.uncheck('#set-windowed');
    await fake.page.check('#set-fullwindow');
    await fake.click('#settings-save');
    assert.deepEqual((await fake.calls('write_settings')).map((c) => c.args), [
      { settings: { width: 0, height: 1080, windowed: false, fullWindow: true, sound: true } },
    ]);
    assert.equal(await fake.text('#settings-note'), 'Saved to config.ini.');
    assert.equal(await fake.hidden('#settings'), false);

    await fake.page.fill('#set-width', '1366.5');
    await fake.click('#settings-save');
    assert.equal((await fake.calls('write_settings'))[1].args.settings.width, 1366.5);
    assert.equal(await fake.text('#settings-note'), 'invalid args `settings` for command `write_settings`: invalid type');
    assert.equal(await fake.hidden('#settings'), false);
    await fake.close();
  });
});

describe('title bar and rail', () => {
  test('minimise and close ask the window; only the status line is the drag area', async () => {
    const fake = await openPage(healthy());
    await fake.click('#win-minimise');
    await fake.click('#win-close');
    const windowCalls = (await fake.allCalls()).filter((c) => c.command.startsWith('window:'));
    assert.deepEqual(windowCalls.map((c) => c.command), ['window:minimize', 'window:close']);
    const dragAreas = await fake.page.locator('[data-drag-region]').evaluateAll((nodes) => nodes.map((n) => [n.id, n.getAttribute('data-drag-region')]));
    assert.deepEqual(dragAreas, [['title-status', '']]);
    await fake.close();
  });

  test('every link button opens its target; a refusal goes to the status line', async () => {
    const fake = await openPage({
      ...healthy(), open_external: [{ ok: null }, { ok: null }, { ok: null }, { ok: null }, { ok: null }, { err: 'could not open your browser: <none>' }],
    });
    const buttons = ['Item Shop', 'Ranking', 'Vote', 'Forum'];
    for (const label of buttons) await fake.click(`.rail-item:has-text("${label}")`);
    await fake.click('[aria-label="Website"]');
    assert.equal(await fake.text('#net-text'), 'Up to date — build 42');
    await fake.click('[aria-label="Discord"]');
    assert.deepEqual((await fake.calls('open_external')).map((c) => c.args.target), ['shop', 'ranking', 'vote', 'forum', 'site', 'discord']);
    assert.equal(await fake.text('#net-text'), 'could not open your browser: <none>');
    assert.equal(await fake.attr('#net-dot', 'class'), 'dot offline');
    await fake.close();
  });
});
