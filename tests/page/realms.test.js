// The realm list: its rows, selection and the 90-second poll.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { healthy, openPage, sample, useBrowser } from './harness.js';

useBrowser();

const POLL = 90_000;

async function rows(fake) {
  return fake.page.locator('#realm-list .realm').evaluateAll((buttons) => buttons.map((b) => ({
    selected: b.getAttribute('aria-selected'),
    status: b.querySelector('.realm-status').dataset.status,
    name: b.querySelector('.realm-name').textContent,
    meta: b.querySelector('.realm-meta').textContent,
    count: b.querySelector('.realm-count').textContent,
  })));
}

/** Marks the rows on screen so a test can tell whether they were rebuilt. */
async function markRows(fake) {
  await fake.page.locator('#realm-list .realm').evaluateAll((buttons) => {
    for (const b of buttons) b.dataset.marked = 'yes';
  });
}

async function markedRows(fake) {
  return fake.page.locator('#realm-list .realm[data-marked="yes"]').count();
}

describe('realm list', () => {
  test('rows show status, name, tagline or address, and the player count', async () => {
    const realms = [
      ...sample.realms,
      { id: 4, name: 'Mistvale', tagline: null, host: 'x.example', port: 1, status: null, onlineCount: 0 },
      { id: 5, name: 'Brine', tagline: 'Beta', host: 'b.example', port: 2, status: 'maintenance', onlineCount: null },
    ];
    const fake = await openPage({ ...healthy(), fetch_realms: { ok: realms } });
    assert.deepEqual(await rows(fake), [
      { selected: 'false', status: 'online', name: 'Saltmarsh', meta: 'Classic rules', count: '1204' },
      { selected: 'true', status: 'online', name: 'Greywater', meta: 'eu2.runeharbor.example:7001', count: '87' },
      { selected: 'false', status: 'offline', name: 'Ashfall', meta: 'na1.runeharbor.example:7000', count: '' },
      { selected: 'false', status: 'unknown', name: 'Mistvale', meta: 'x.example:1', count: '0' },
      { selected: 'false', status: 'maintenance', name: 'Brine', meta: 'Beta', count: '' },
    ]);
    const colours = await fake.page.locator('.realm-status').evaluateAll((dots) => dots.map((d) => getComputedStyle(d).backgroundColor));
    assert.equal(colours[0], 'rgb(95, 191, 60)');
    assert.equal(colours[2], 'rgb(246, 120, 138)');
    assert.equal(colours[3], 'rgb(111, 127, 163)');
    assert.equal(colours[4], 'rgb(111, 127, 163)');
    await fake.close();
  });

  test('a click selects the realm; a refusal shows its text; selection ignores busy', async () => {
    const fake = await openPage({
      ...healthy(), play: 'hold',
      select_realm: [{ ok: null }, { err: 'that realm is no longer listed' }],
    });
    await fake.click('#play');
    await fake.page.locator('.realm', { hasText: 'Saltmarsh' }).click();
    await fake.settled();
    assert.deepEqual((await fake.calls('select_realm')).map((c) => c.args), [{ id: 1 }]);
    assert.equal(await fake.text('#play-note'), 'Realm set to Saltmarsh.');
    assert.deepEqual((await rows(fake)).map((r) => r.selected), ['true', 'false', 'false']);

    await fake.page.locator('.realm', { hasText: 'Ashfall' }).click();
    await fake.settled();
    assert.deepEqual((await fake.calls('select_realm')).map((c) => c.args), [{ id: 1 }, { id: 3 }]);
    assert.equal(await fake.text('#play-note'), 'that realm is no longer listed');
    assert.deepEqual((await rows(fake)).map((r) => r.selected), ['true', 'false', 'false']);
    await fake.close();
  });
});

describe('realm poll', () => {
  test('first poll after 90 s; the same list keeps its rows, a changed count rebuilds them', async () => {
    const changed = sample.realms.map((r) => (r.id === 1 ? { ...r, onlineCount: 1205 } : r));
    const fake = await openPage({ ...healthy(), fetch_realms: [{ ok: sample.realms }, { ok: structuredClone(sample.realms) }, { ok: changed }] });
    await markRows(fake);

    await fake.advance(POLL - 1);
    assert.equal((await fake.calls('fetch_realms')).length, 1);
    await fake.advance(1);
    assert.equal((await fake.calls('fetch_realms')).length, 2);
    assert.equal(await markedRows(fake), 3, 'an unchanged list keeps its rows');

    await fake.advance(POLL);
    assert.equal((await fake.calls('fetch_realms')).length, 3);
    assert.equal(await markedRows(fake), 0, 'a changed list is rebuilt');
    assert.equal((await rows(fake))[0].count, '1205');
    assert.equal((await rows(fake))[1].selected, 'true', 'the selection survives the rebuild');
    assert.equal(await fake.text('#net-text'), 'Up to date — build 42', 'a poll never writes the status line');
    await fake.close();
  });

  test('a failed, empty or malformed poll changes nothing', async () => {
    const fake = await openPage({
      ...healthy(),
      fetch_realms: [{ ok: sample.realms }, { err: 'could not reach the server' }, { ok: [] }, { ok: { realms: [] } }, { ok: null }],
    });
    await markRows(fake);
    for (let poll = 0; poll < 4; poll += 1) {
      await fake.advance(POLL);
      assert.equal(await markedRows(fake), 3, `poll ${poll + 1}`);
    }
    assert.equal((await fake.calls('fetch_realms')).length, 5);
    assert.equal(await fake.text('#net-text'), 'Up to date — build 42');
    await fake.close();
  });

  test('an empty list at start is filled by the first poll that returns realms', async () => {
    const fake = await openPage({ ...healthy(), fetch_realms: [{ ok: [] }, { ok: sample.realms }] });
    assert.equal(await fake.page.locator('#realm-list .panel-note').count(), 1);
    await fake.advance(POLL);
    assert.deepEqual((await rows(fake)).map((r) => r.name), ['Saltmarsh', 'Greywater', 'Ashfall']);
    assert.deepEqual((await rows(fake)).map((r) => r.selected), ['false', 'false', 'false'],
      'the saved server is matched at start only');
    await fake.close();
  });

  test('polls never overlap: the next is due 90 s after the previous one ends', async () => {
    const fake = await openPage({ ...healthy(), fetch_realms: [{ ok: sample.realms }, 'hold'] });
    await fake.advance(POLL);
    assert.equal((await fake.calls('fetch_realms')).length, 2);
    await fake.advance(POLL * 4);
    assert.equal((await fake.calls('fetch_realms')).length, 2, 'no poll while one runs');

    await fake.script('fetch_realms', { ok: sample.realms.slice(0, 2) });
    await fake.settle('fetch_realms', { ok: sample.realms.slice(0, 1) });
    assert.deepEqual((await rows(fake)).map((r) => r.name), ['Saltmarsh']);
    assert.equal((await rows(fake))[0].selected, 'false', 'a missing selected realm shows no selected row');
    await fake.advance(POLL - 1);
    assert.equal((await fake.calls('fetch_realms')).length, 2);
    await fake.advance(1);
    assert.equal((await fake.calls('fetch_realms')).length, 3);
    assert.deepEqual((await rows(fake)).map((r) => r.selected), ['false', 'true']);
    await fake.close();
  });
});
