// The update check, PLAY with and without a pending update, the progress
// bars, the wording of refusals and game exits, and the launcher update.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { healthy, openPage, useBrowser } from './harness.js';

useBrowser();

const PLAN = { version: 43, files: 3, bytes: 1_572_864 };

async function barState(fake, id) {
  return fake.page.locator(`#${id} .bar-fill`).evaluate((fill) => ({
    width: fill.style.width,
    idle: fill.dataset.idle,
  }));
}

describe('update check', () => {
  test('a plan with files offers "Update & Play" with its count and size', async () => {
    const fake = await openPage({ ...healthy(), check_update: { ok: PLAN } });
    assert.equal(await fake.text('#net-text'), 'Update available — build 43');
    assert.equal(await fake.attr('#net-dot', 'class'), 'dot online');
    assert.equal(await fake.text('#file-text'), '3 files, 1.5 MB');
    assert.equal(await fake.text('#play'), 'Update & Play');
    assert.deepEqual(await barState(fake, 'bar-file'), { width: '', idle: 'true' });
    await fake.screenshot('update-available');
    await fake.close();
  });

  test('a plan without files reads up to date with both bars full and idle', async () => {
    const fake = await openPage(healthy());
    assert.equal(await fake.text('#net-text'), 'Up to date — build 42');
    assert.equal(await fake.text('#file-text'), 'Up to date');
    assert.deepEqual(await barState(fake, 'bar-file'), { width: '100%', idle: 'true' });
    assert.deepEqual(await barState(fake, 'bar-total'), { width: '100%', idle: 'true' });
    assert.equal(await fake.text('#play'), 'Play Game');
    await fake.close();
  });

  test('a refused check is worded into the status line', async () => {
    const cases = [
      [{ code: 'not_published', message: 'no build for windows-x86_64' }, 'No build for windows-x86_64. Nothing was installed or changed.'],
      [{ code: 'error', message: 'the server answered 500' }, 'The server answered 500'],
      ['invalid args `x` for command `check_update`: nope', 'invalid args `x` for command `check_update`: nope'],
    ];
    for (const [refusal, text] of cases) {
      const fake = await openPage({ ...healthy(), check_update: { err: refusal } });
      assert.equal(await fake.text('#net-text'), text);
      assert.equal(await fake.attr('#net-dot', 'class'), 'dot offline');
      assert.equal(await fake.text('#file-text'), 'Update check failed');
      await fake.close();
    }
  });
});

describe('PLAY', () => {
  test('a pending update runs once on a double press, progress drives the bars, then the game starts', async () => {
    const fake = await openPage({ ...healthy(), check_update: { ok: PLAN }, apply_update: 'hold', play: 'hold' });
    await fake.page.locator('#play').dblclick();
    await fake.settled();
    assert.equal((await fake.calls('apply_update')).length, 1);
    assert.equal(await fake.page.locator('#play').isDisabled(), true);
    assert.equal(await fake.text('#net-text'), 'Updating…');
    assert.equal(await fake.attr('#net-dot', 'class'), 'dot online');

    await fake.emit('patch://progress', {
      file: 'data\\maps\\harbour.pak', fileDone: 250, fileTotal: 1000,
      totalDone: 524_288, totalBytes: 1_572_864, phase: 'verifying',
    });
    assert.equal(await fake.text('#file-text'), 'Verifying harbour.pak');
    assert.equal(await fake.text('#total-text'), '512 KB of 1.5 MB');
    assert.deepEqual(await barState(fake, 'bar-file'), { width: '25%', idle: 'false' });
    assert.equal((await barState(fake, 'bar-total')).idle, 'false');
    assert.ok(Math.abs(parseFloat((await barState(fake, 'bar-total')).width) - 33.333) < 0.01);
    await fake.screenshot('updating');

    await fake.emit('patch://progress', {
      file: 'bin/qvclient.exe', fileDone: 5, fileTotal: 0,
      totalDone: 1536, totalBytes: 0, phase: 'downloading',
    });
    assert.equal(await fake.text('#file-text'), 'Downloading qvclient.exe');
    assert.equal(await fake.text('#total-text'), '2 KB of 0 B');
    assert.deepEqual(await barState(fake, 'bar-file'), { width: '100%', idle: 'false' });
    assert.deepEqual(await barState(fake, 'bar-total'), { width: '100%', idle: 'false' });
    await fake.emit('patch://progress', {
      file: 'readme/', fileDone: 0, fileTotal: 0, totalDone: 0, totalBytes: 10, phase: 'downloading',
    });
    assert.equal(await fake.text('#file-text'), 'Downloading readme/');
    assert.deepEqual(await barState(fake, 'bar-file'), { width: '0%', idle: 'false' });

    await fake.settle('apply_update', { ok: null });
    assert.equal((await fake.calls('play')).length, 1);
    assert.equal(await fake.text('#net-text'), 'Up to date');
    assert.equal(await fake.text('#file-text'), 'Up to date');
    assert.deepEqual(await barState(fake, 'bar-file'), { width: '100%', idle: 'true' });
    assert.equal(await fake.text('#play'), 'Play Game');
    assert.equal(await fake.page.locator('#play').isDisabled(), true, 'still busy until play answers');

    await fake.settle('play', { ok: null });
    assert.equal(await fake.text('#play-note'), 'Game started.');
    assert.equal(await fake.page.locator('#play').isDisabled(), false);

    // The plan is spent: the next press only starts the game.
    await fake.script('play', { ok: null });
    await fake.click('#play');
    assert.equal((await fake.calls('apply_update')).length, 1);
    assert.equal((await fake.calls('play')).length, 2);
    assert.deepEqual((await fake.calls('play'))[0].argCount, 0);
    await fake.close();
  });

  test('a failed update keeps the plan; the next press tries the update again', async () => {
    const refusal = { code: 'error', message: 'sha-256 mismatch for data/a.pak' };
    const fake = await openPage({
      ...healthy(), check_update: { ok: PLAN }, apply_update: [{ err: refusal }, { ok: null }],
    });
    await fake.emit('patch://progress', { file: 'a.pak', fileDone: 1, fileTotal: 2, totalDone: 10, totalBytes: 20, phase: 'downloading' });
    await fake.click('#play');
    assert.equal((await fake.calls('play')).length, 0);
    assert.equal(await fake.text('#play-note'), 'Sha-256 mismatch for data/a.pak');
    assert.equal(await fake.hidden('#play-log'), true);
    assert.equal(await fake.text('#net-text'), 'Updating…');
    assert.equal(await fake.text('#play'), 'Update & Play');
    assert.deepEqual(await barState(fake, 'bar-file'), { width: '50%', idle: 'false' });
    assert.equal(await fake.page.locator('#play').isDisabled(), false);

    await fake.click('#play');
    assert.equal((await fake.calls('apply_update')).length, 2);
    assert.equal((await fake.calls('play')).length, 1);
    assert.equal(await fake.text('#play-note'), 'Game started.');
    await fake.close();
  });

  test('every command error code is worded by its own rule', async () => {
    const cases = [
      [{ code: 'error', message: 'could not start the game: denied' }, 'Could not start the game: denied', ''],
      [{ code: 'updating', message: 'a game update is being installed' }, 'A game update is being installed', ''],
      [{ code: 'close_game', message: 'ignored text' }, 'Close the game first, then press Play again to update it.', ''],
      [{ code: 'already_running', message: 'ignored text' }, 'The game is already running.', ''],
      [{ code: 'not_installed', message: 'the game is not installed' }, 'The game is not installed. Let the update finish, then press Play.', ''],
      [{ code: 'not_published', message: 'no build' }, 'No build. Nothing was installed or changed.', ''],
      [{ code: 'died_immediately', message: 'the game closed at once', detail: 'line 1\n<script>boom()</script>' },
        'The game closed at once. The end of its log:', 'line 1\n<script>boom()</script>'],
      [{ code: 'died_immediately', message: 'the game closed at once' }, 'The game closed at once. Nothing was written to Log/qvclient.log.', ''],
      [{ code: 'died_immediately', message: 'the game closed at once', detail: '' }, 'The game closed at once. Nothing was written to Log/qvclient.log.', ''],
      ['a <b>plain</b> text refusal', 'a <b>plain</b> text refusal', ''],
      [{ code: 'error', message: '' }, '', ''],
    ];
    const fake = await openPage({ ...healthy(), play: 'hold' });
    for (const [refusal, text, log] of cases) {
      await fake.click('#play');
      await fake.settle('play', { err: refusal });
      assert.equal(await fake.text('#play-note'), text, JSON.stringify(refusal));
      assert.equal(await fake.text('#play-log'), log);
      assert.equal(await fake.hidden('#play-log'), log === '');
    }
    assert.equal(await fake.page.locator('#play-log script, #play-note b').count(), 0);
    await fake.click('#play');
    await fake.settle('play', { err: { code: 'died_immediately', message: 'the game closed at once', detail: 'ERROR: map not found\n'.repeat(30) } });
    await fake.screenshot('died-immediately');
    await fake.close();
  });

  test('the game-exit report', async () => {
    const cases = [
      [{ code: 0, logTail: 'old lines' }, 'Game closed.', null],
      [{ code: 3, logTail: '' }, 'The game closed unexpectedly (exit 3). See Log/qvclient.log.', null],
      [{ code: -1073741819, logTail: 'fault at 0x0\n<img src=x onerror=alert(1)>' },
        'The game closed unexpectedly (exit -1073741819). The end of its log:', 'fault at 0x0\n<img src=x onerror=alert(1)>'],
      [{ code: null, logTail: '' }, 'The game was stopped. See Log/qvclient.log.', null],
      [{ code: null, logTail: 'killed' }, 'The game was stopped. The end of its log:', 'killed'],
    ];
    const fake = await openPage(healthy());
    for (const [payload, text, log] of cases) {
      await fake.emit('game://exited', { code: 9, logTail: 'a log from before' });
      await fake.emit('game://exited', payload);
      assert.equal(await fake.text('#play-note'), text, JSON.stringify(payload));
      assert.equal(await fake.hidden('#play-log'), log === null);
      if (log !== null) assert.equal(await fake.text('#play-log'), log);
    }
    assert.equal(await fake.page.locator('#play-log img').count(), 0);
    await fake.close();
  });

  test('PLAY and the launcher update keep each other out while either runs', async () => {
    const offer = { version: '0.3.0', current: '0.2.1', notes: null };
    const fake = await openPage({
      ...healthy(), check_launcher_update: { ok: offer }, play: 'hold', apply_launcher_update: 'hold',
    });
    await fake.click('#play');
    await fake.click('#launcher-update-apply');
    assert.equal((await fake.calls('apply_launcher_update')).length, 0);
    assert.equal(await fake.text('#launcher-update-text'), 'Launcher 0.3.0 is available (you have 0.2.1).');
    await fake.settle('play', { ok: null });

    await fake.click('#launcher-update-apply');
    assert.equal((await fake.calls('apply_launcher_update')).length, 1);
    assert.equal(await fake.text('#launcher-update-text'), 'Downloading launcher update…');
    assert.equal(await fake.page.locator('#launcher-update-apply').isDisabled(), true);
    await fake.click('#play');
    assert.equal((await fake.calls('play')).length, 1);
    await fake.close();
  });
});

describe('launcher update', () => {
  const offer = { version: '0.3.0', current: '0.2.1', notes: 'notes' };

  test('progress texts, with and without an announced length', async () => {
    const fake = await openPage({ ...healthy(), check_launcher_update: { ok: offer } });
    await fake.click('#launcher-update-apply');
    await fake.emit('launcher://progress', { done: 2048, total: 0 });
    assert.equal(await fake.text('#launcher-update-text'), 'Downloading launcher update — 2 KB');
    await fake.emit('launcher://progress', { done: 3_145_728, total: 12_884_901_888 });
    assert.equal(await fake.text('#launcher-update-text'), 'Downloading launcher update — 3.0 MB of 12.00 GB');
    await fake.emit('launcher://progress', { done: 1023, total: 1024 });
    assert.equal(await fake.text('#launcher-update-text'), 'Downloading launcher update — 1023 B of 1 KB');
    await fake.screenshot('launcher-update');
    await fake.close();
  });

  test('a refused launcher update shows its text and enables the button again', async () => {
    const fake = await openPage({
      ...healthy(), check_launcher_update: { ok: offer },
      apply_launcher_update: [{ err: 'signature check failed: <b>bad key</b>' }, 'hold'],
    });
    await fake.click('#launcher-update-apply');
    assert.equal(await fake.text('#launcher-update-text'), 'signature check failed: <b>bad key</b>');
    assert.equal(await fake.page.locator('#launcher-update-apply').isDisabled(), false);
    assert.equal(await fake.hidden('#launcher-update'), false);

    // busy was cleared: PLAY works, and the button can be pressed again.
    await fake.click('#play');
    assert.equal((await fake.calls('play')).length, 1);
    await fake.click('#launcher-update-apply');
    assert.equal((await fake.calls('apply_launcher_update')).length, 2);
    await fake.close();
  });
});
