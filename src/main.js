// The launcher page: news, release notes, realms, PLAY with the game update,
// the launcher update and the settings sheet. Everything shown that comes
// from the site, the game's log or a command's refusal is set as plain text.

const launcher = window.launcher;
const appWindow = launcher.window;

export const REALM_POLL_MS = 90_000;
let realmPollStarted = false;

const HERO = 'assets/hero.jpg';
const DAY_MS = 86_400_000;

const state = {
  news: [],
  newsIndex: 0,
  patch: null,
  realms: [],
  realmId: null,
  realmSignature: '',
  installRoot: '',
  origin: '',
  busy: false,
  update: null,
};

// ------------------------------------------------------------------ helpers

function el(id) {
  return document.getElementById(id);
}

function invoke(command, args) {
  return args === undefined ? launcher.invoke(command) : launcher.invoke(command, args);
}

/** The title bar's status line; kind is "online", "offline" or absent. */
function status(text, kind) {
  el('net-text').textContent = text;
  el('net-dot').className = kind ? `dot ${kind}` : 'dot';
}

/** The line under PLAY, with the log box below it when there is a log. */
function note(text, log) {
  const line = el('play-note');
  line.textContent = text;
  line.title = text;
  const box = el('play-log');
  box.textContent = log || '';
  box.hidden = !log;
}

export function capitalise(text) {
  return text ? text.charAt(0).toUpperCase() + text.slice(1) : text;
}

export function bytes(n) {
  if (n < 1024) return `${n} B`;
  if (n < 1024 ** 2) return `${(n / 1024).toFixed(0)} KB`;
  if (n < 1024 ** 3) return `${(n / 1024 ** 2).toFixed(1)} MB`;
  return `${(n / 1024 ** 3).toFixed(2)} GB`;
}

export function basename(path) {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  return name || path;
}

function setBar(id, fraction, idle) {
  const fill = el(id).firstElementChild;
  const clamped = Number.isFinite(fraction) ? Math.min(1, Math.max(0, fraction)) : 0;
  fill.style.width = `${clamped * 100}%`;
  fill.dataset.idle = idle ? 'true' : 'false';
}

/** Any value as text, for the rare refusal that is neither text nor a record. */
function asText(value) {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

/** A refusal shown as it came: text unchanged, anything else as its message. */
function refusalText(error) {
  return typeof error === 'string' ? error : explain(error).text;
}

/** Words a refusal: a text as it is, a command error by its code. */
export function explain(error) {
  if (typeof error === 'string') return { text: error, log: '' };
  const hasMessage = error != null && typeof error === 'object' && error.message != null;
  const message = capitalise(hasMessage ? String(error.message) : asText(error));
  const code = error != null && typeof error === 'object' ? error.code : undefined;
  switch (code) {
    case 'not_published':
      return { text: `${message}. Nothing was installed or changed.`, log: '' };
    case 'close_game':
      return { text: 'Close the game first, then press Play again to update it.', log: '' };
    case 'already_running':
      return { text: 'The game is already running.', log: '' };
    case 'not_installed':
      return { text: `${message}. Let the update finish, then press Play.`, log: '' };
    case 'died_immediately': {
      const detail = typeof error.detail === 'string' ? error.detail : '';
      return detail
        ? { text: `${message}. The end of its log:`, log: detail }
        : { text: `${message}. Nothing was written to Log/qvclient.log.`, log: '' };
    }
    default:
      return { text: message, log: '' };
  }
}

// ------------------------------------------------------------------ start

async function start() {
  try {
    const info = await invoke('bootstrap');
    state.installRoot = String(info.installRoot ?? '');
    state.origin = String(info.origin ?? '');

    const [news, notes, realms] = await Promise.allSettled([
      invoke('fetch_news', { limit: 6 }),
      invoke('fetch_patch_notes', { limit: 1 }),
      invoke('fetch_realms'),
      checkLauncherUpdate(),
    ]);
    if (news.status === 'fulfilled' && Array.isArray(news.value)) state.news = news.value;
    if (notes.status === 'fulfilled' && Array.isArray(notes.value)) state.patch = notes.value[0] ?? null;
    if (realms.status === 'fulfilled' && Array.isArray(realms.value)) state.realms = realms.value;

    const server = info.server;
    if (server != null) {
      const current = state.realms.find((r) => r.host === server.host && r.port === server.port);
      state.realmId = current ? current.id : null;
    }

    renderNews();
    renderPatch();
    state.realmSignature = realmSignature(state.realms);
    renderRealms();
    startRealmPolling();
    await checkForUpdates();
  } catch (error) {
    status(asText(error), 'offline');
    renderNews();
    state.realmSignature = realmSignature(state.realms);
    renderRealms();
    startRealmPolling();
  }
}

// ------------------------------------------------------------------ realms

function realmSignature(realms) {
  return JSON.stringify(
    realms.map((r) => [r.id, r.name, r.status, r.onlineCount, r.tagline, r.host, r.port]),
  );
}

function renderRealms() {
  const list = el('realm-list');
  if (state.realms.length === 0) {
    const empty = document.createElement('p');
    empty.className = 'panel-note';
    empty.textContent = 'Realm list unavailable. The game will connect to the realm you last picked.';
    list.replaceChildren(empty);
    return;
  }
  list.replaceChildren(...state.realms.map(realmRow));
}

function realmRow(realm) {
  const row = document.createElement('button');
  row.type = 'button';
  row.className = 'realm';
  row.setAttribute('aria-selected', realm.id === state.realmId ? 'true' : 'false');

  const dot = document.createElement('span');
  dot.className = 'realm-status';
  dot.dataset.status = realm.status ?? 'unknown';

  const text = document.createElement('span');
  text.className = 'realm-text';
  const name = document.createElement('span');
  name.className = 'realm-name';
  name.textContent = realm.name;
  const meta = document.createElement('span');
  meta.className = 'realm-meta';
  meta.textContent = realm.tagline ? realm.tagline : `${realm.host}:${realm.port}`;
  text.append(name, document.createElement('br'), meta);

  const count = document.createElement('span');
  count.className = 'realm-count';
  count.textContent = realm.onlineCount == null ? '' : String(realm.onlineCount);

  row.append(dot, text, count);
  row.addEventListener('click', () => selectRealm(realm));
  return row;
}

async function selectRealm(realm) {
  try {
    await invoke('select_realm', { id: realm.id });
    state.realmId = realm.id;
    renderRealms();
    note(`Realm set to ${realm.name}.`);
  } catch (error) {
    note(refusalText(error));
  }
}

function startRealmPolling() {
  if (realmPollStarted) return;
  realmPollStarted = true;
  setTimeout(pollRealms, REALM_POLL_MS);
}

/** One poll of the realm list; the next is scheduled only once this ends. */
async function pollRealms() {
  try {
    const realms = await invoke('fetch_realms');
    if (!Array.isArray(realms) || realms.length === 0) return;
    const signature = realmSignature(realms);
    if (signature === state.realmSignature) return;
    state.realms = realms;
    state.realmSignature = signature;
    renderRealms();
  } catch {
    // A failed poll keeps the list on screen.
  } finally {
    setTimeout(pollRealms, REALM_POLL_MS);
  }
}

// ------------------------------------------------------------------ game update and PLAY

async function checkForUpdates() {
  status('Checking for updates…');
  let plan;
  try {
    plan = await invoke('check_update');
  } catch (error) {
    status(explain(error).text, 'offline');
    el('file-text').textContent = 'Update check failed';
    return;
  }
  state.update = plan;
  if (!(plan.files > 0)) {
    status(`Up to date — build ${plan.version}`, 'online');
    showUpToDate();
    return;
  }
  status(`Update available — build ${plan.version}`, 'online');
  el('file-text').textContent = `${plan.files} files, ${bytes(plan.bytes)}`;
  el('play').textContent = 'Update & Play';
}

function showUpToDate() {
  el('file-text').textContent = 'Up to date';
  setBar('bar-file', 1, true);
  setBar('bar-total', 1, true);
}

async function play() {
  if (state.busy) return;
  state.busy = true;
  const button = el('play');
  button.disabled = true;
  try {
    if (state.update && state.update.files > 0) {
      status('Updating…', 'online');
      await invoke('apply_update');
      status('Up to date', 'online');
      showUpToDate();
      button.textContent = 'Play Game';
      state.update = { ...state.update, files: 0, bytes: 0 };
    }
    await invoke('play');
    note('Game started.');
  } catch (error) {
    const { text, log } = explain(error);
    note(text, log);
  } finally {
    state.busy = false;
    button.disabled = false;
  }
}

function onPatchProgress({ payload }) {
  const verb = payload.phase === 'verifying' ? 'Verifying' : 'Downloading';
  el('file-text').textContent = `${verb} ${basename(String(payload.file ?? ''))}`;
  setBar('bar-file', payload.fileDone / Math.max(1, payload.fileTotal), false);
  el('total-text').textContent = `${bytes(payload.totalDone)} of ${bytes(payload.totalBytes)}`;
  setBar('bar-total', payload.totalDone / Math.max(1, payload.totalBytes), false);
}

function onGameExited({ payload }) {
  if (payload.code === 0) {
    note('Game closed.');
    return;
  }
  const cause = payload.code == null
    ? 'The game was stopped'
    : `The game closed unexpectedly (exit ${payload.code})`;
  if (payload.logTail) note(`${cause}. The end of its log:`, String(payload.logTail));
  else note(`${cause}. See Log/qvclient.log.`);
}

// ------------------------------------------------------------------ launcher update

async function checkLauncherUpdate() {
  const offer = await invoke('check_launcher_update');
  if (offer == null) return;
  el('launcher-update-text').textContent =
    `Launcher ${offer.version} is available (you have ${offer.current}).`;
  el('launcher-update').hidden = false;
}

async function applyLauncherUpdate() {
  if (state.busy) return;
  state.busy = true;
  const button = el('launcher-update-apply');
  button.disabled = true;
  el('launcher-update-text').textContent = 'Downloading launcher update…';
  try {
    // When it works this never answers: the launcher ends while the installer runs.
    await invoke('apply_launcher_update');
  } catch (error) {
    el('launcher-update-text').textContent = refusalText(error);
    button.disabled = false;
  } finally {
    state.busy = false;
  }
}

function onLauncherProgress({ payload }) {
  el('launcher-update-text').textContent = payload.total
    ? `Downloading launcher update — ${bytes(payload.done)} of ${bytes(payload.total)}`
    : `Downloading launcher update — ${bytes(payload.done)}`;
}

// ------------------------------------------------------------------ news

function renderNews() {
  const story = state.news[state.newsIndex];
  if (!story) {
    el('news-title').textContent = 'News unavailable';
    el('news-excerpt').textContent = 'Could not reach the server. This does not affect playing.';
    el('news-category').textContent = 'Offline';
    el('news-date').textContent = '';
    el('news-prev').disabled = true;
    el('news-next').disabled = true;
    return;
  }
  el('news-title').textContent = story.title;
  el('news-excerpt').textContent = story.excerpt ?? '';
  el('news-category').textContent = story.category ?? 'Server news';
  el('news-date').textContent = formatDate(story.publishedAt);
  showCover(coverUrl(story.coverImage));
  el('news-prev').disabled = state.newsIndex <= 0;
  el('news-next').disabled = state.newsIndex >= state.news.length - 1;
  renderDots();
}

let coverFallback = null;

/** Shows a cover; if it cannot be loaded, the built-in picture once instead. */
function showCover(url) {
  const image = el('news-image');
  if (coverFallback) image.removeEventListener('error', coverFallback);
  coverFallback = () => {
    image.removeEventListener('error', coverFallback);
    coverFallback = null;
    image.src = HERO;
  };
  image.addEventListener('error', coverFallback);
  image.src = url;
}

function renderDots() {
  const dots = state.news.map((_, index) => {
    const dot = document.createElement('button');
    dot.type = 'button';
    dot.className = 'news-dot';
    dot.setAttribute('aria-label', `Story ${index + 1}`);
    if (index === state.newsIndex) dot.setAttribute('aria-current', 'true');
    dot.addEventListener('click', () => showStory(index));
    return dot;
  });
  el('news-dots').replaceChildren(...dots);
}

function showStory(index) {
  if (index < 0 || index >= state.news.length) return;
  state.newsIndex = index;
  renderNews();
}

export function coverUrl(cover) {
  if (cover == null || cover === '') return HERO;
  try {
    return (state.origin ? new URL(cover, state.origin) : new URL(cover)).href;
  } catch {
    return HERO;
  }
}

export function formatDate(iso) {
  if (iso == null || iso === '') return '';
  const time = Date.parse(iso);
  if (Number.isNaN(time)) return '';
  const days = Math.floor((Date.now() - time) / DAY_MS);
  if (days <= 0) return 'today';
  if (days === 1) return '1d ago';
  if (days < 30) return `${days}d ago`;
  return new Date(time).toLocaleDateString();
}

function openStory(event) {
  if (event.target instanceof Element && event.target.closest('button')) return;
  const story = state.news[state.newsIndex];
  if (!story) return;
  invoke('open_article', { slug: story.slug }).catch(() => {});
}

// ------------------------------------------------------------------ release notes

function renderPatch() {
  const release = state.patch;
  if (!release) {
    el('patch-card').hidden = true;
    return;
  }
  el('patch-card').hidden = false;
  el('patch-heading').textContent = `What's new in ${release.version}`;
  el('patch-summary').textContent = release.headline ?? release.title;
  el('patch-body').textContent = asPlainText(release.body);
  el('patch-link').hidden = false;
}

function togglePatchBody() {
  const body = el('patch-body');
  body.hidden = !body.hidden;
  el('patch-toggle').textContent = body.hidden ? 'Show' : 'Hide';
}

function openPatchNotes() {
  if (!state.patch) return;
  invoke('open_patch_notes', { version: state.patch.version }).catch(() => {});
}

/** Release-note text without the marks that read badly as plain text. */
export function asPlainText(markdown) {
  const text = markdown == null ? '' : String(markdown);
  return text
    .split('\n')
    .map((line) => plainLine(line.endsWith('\r') ? line.slice(0, -1) : line))
    .join('\n')
    .trim();
}

function plainLine(line) {
  const heading = /^#{1,6}\s+(.*)$/s.exec(line);
  if (heading) return `\n${heading[1].toUpperCase()}`;
  return line
    .replace(/\*\*(.+?)\*\*/gs, '$1')
    .replace(/(^|\s)\*([^\s*][^*]*)\*/g, '$1$2')
    .replace(/`([^`]*)`/g, '$1')
    .replace(/^\s*[-*]\s+/, '  \u2022 ');
}

// ------------------------------------------------------------------ settings

function openSettings(open) {
  el('settings').hidden = !open;
  el('settings-tab').setAttribute('aria-expanded', open ? 'true' : 'false');
  if (open) loadSettings();
}

async function loadSettings() {
  el('install-path').textContent = state.installRoot;
  try {
    const settings = await invoke('read_settings');
    el('set-width').value = String(settings.width);
    el('set-height').value = String(settings.height);
    el('set-windowed').checked = Boolean(settings.windowed);
    el('set-fullwindow').checked = Boolean(settings.fullWindow);
    el('set-sound').checked = Boolean(settings.sound);
    el('settings-note').textContent = '';
  } catch (error) {
    el('settings-note').textContent = refusalText(error);
  }
}

/** A number field's value: empty sends 0, anything unreadable sends null. */
function fieldNumber(id) {
  const text = el(id).value.trim();
  if (text === '') return 0;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

async function saveSettings() {
  const settings = {
    width: fieldNumber('set-width'),
    height: fieldNumber('set-height'),
    windowed: el('set-windowed').checked,
    fullWindow: el('set-fullwindow').checked,
    sound: el('set-sound').checked,
  };
  try {
    await invoke('write_settings', { settings });
    el('settings-note').textContent = 'Saved to config.ini.';
  } catch (error) {
    el('settings-note').textContent = refusalText(error);
  }
}

// ------------------------------------------------------------------ wiring

function listen(event, handler) {
  Promise.resolve(launcher.listen(event, handler)).catch(() => {});
}

function wire() {
  listen('patch://progress', onPatchProgress);
  listen('launcher://progress', onLauncherProgress);
  listen('game://exited', onGameExited);

  el('win-minimise').addEventListener('click', () => {
    Promise.resolve(appWindow.minimize()).catch(() => {});
  });
  el('win-close').addEventListener('click', () => {
    Promise.resolve(appWindow.close()).catch(() => {});
  });
  for (const link of document.querySelectorAll('[data-open]')) {
    link.addEventListener('click', () => {
      invoke('open_external', { target: link.dataset.open }).catch((error) => {
        status(refusalText(error), 'offline');
      });
    });
  }

  el('play').addEventListener('click', play);
  el('launcher-update-apply').addEventListener('click', applyLauncherUpdate);

  el('news-prev').addEventListener('click', () => showStory(state.newsIndex - 1));
  el('news-next').addEventListener('click', () => showStory(state.newsIndex + 1));
  el('news-card').addEventListener('click', openStory);
  el('patch-toggle').addEventListener('click', togglePatchBody);
  el('patch-link').addEventListener('click', openPatchNotes);

  el('settings-tab').addEventListener('click', () => openSettings(el('settings').hidden));
  el('settings-close').addEventListener('click', () => openSettings(false));
  el('settings').addEventListener('click', (event) => {
    if (event.target === el('settings')) openSettings(false);
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !el('settings').hidden) openSettings(false);
  });
  el('settings-save').addEventListener('click', saveSettings);
}

wire();
start();
