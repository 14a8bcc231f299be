// Exercises window.launcher in the real web view and reports each finding
// through the "report" command, then closes the window.
const results = [];
const record = (name, ok, detail) => results.push({ name, ok: Boolean(ok), detail: detail === undefined ? null : detail });
const settle = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

async function probe() {
  const api = window.launcher;
  record('the page API exists at document start', api && typeof api.invoke === 'function' &&
    typeof api.listen === 'function' && typeof api.window.minimize === 'function' &&
    typeof api.window.close === 'function' && typeof api.window.startDragging === 'function');
  record('inline script is refused by the content policy', window.inlineScriptRan === undefined);

  let answer = await settle(api.invoke('echo', { limit: 6, text: 'ünïcode ✓', list: [1, null, true] }));
  record('invoke resolves with the JSON answer', same(answer.value, { limit: 6, text: 'ünïcode ✓', list: [1, null, true] }), answer);
  answer = await settle(api.invoke('echo'));
  record('invoke sends {} without arguments', same(answer.value, {}), answer);
  answer = await settle(api.invoke('fail'));
  record('a command error rejects with the object', same(answer.error, { code: 'error', message: 'it failed' }), answer);
  answer = await settle(api.invoke('fail_text'));
  record('a text rejection rejects with the string', answer.error === 'plain text', answer);
  answer = await settle(api.invoke('Echo'));
  record('an unknown command is not found', answer.error === 'Command Echo not found', answer);
  answer = await settle(api.invoke('play '));
  record('no trimming of names', answer.error === 'Command play  not found', answer);

  const many = await Promise.all(Array.from({ length: 100 }, (_, n) => api.invoke('echo', { n })));
  record('each call gets its own answer', many.every((value, n) => value.n === n));

  const first = [];
  const second = [];
  const unlistenFirst = await api.listen('probe://tick', (event) => first.push(event));
  const unlistenSecond = await api.listen('probe://tick', (event) => {
    second.push(event);
    if (second.length === 1) unlistenSecond();
  });
  const emitted = await settle(api.invoke('emit'));
  const deadline = Date.now() + 5000;
  while (first.length < 200 && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 10));
  record('a task answers from its worker thread', emitted.value === 'emitted', emitted);
  record('events arrive in the order raised, as {event, payload}',
    first.length === 200 && first.every((event, n) => event.event === 'probe://tick' && same(event.payload, { n: n + 1 })),
    first.slice(0, 3));
  record('an unlistened handler hears no more', second.length === 1, second.length);
  unlistenFirst();

  // A primary-button press in the drag area asks for a drag, also on a
  // plain child; a press on a control inside it, or with another button,
  // does not.
  const press = (element, button) =>
    element.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button }));
  press(document.getElementById('label'), 0);
  press(document.getElementById('control'), 0);
  press(document.getElementById('bar'), 2);
  press(document.body, 0);
  const operations = await api.invoke('operations');
  record('only a primary press on the drag area asks for a drag', same(operations, ['startDragging']), operations);

  const refused = await settle(api.window.minimize());
  record('a window operation without its grant is refused', refused.error === 'window.minimize not allowed', refused);

  // Links: only those meant for another window go to the opener; a plain
  // link to another site does not take the view away from the page.
  const link = (href, target) => {
    const a = document.createElement('a');
    a.href = href;
    if (target) a.target = target;
    a.textContent = href;
    document.body.append(a);
    return a;
  };
  link('https://allowed.example/news/1', '_blank').click();
  link('https://elsewhere.example/', '_blank').click();
  link('ftp://allowed.example/file', '_blank').click();
  link('https://allowed.example/plain').click();
  link('mailto:team@allowed.example').dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ctrlKey: true }));
  const opened = await api.invoke('opened');
  record('links for another window go to the opener', same(opened,
    ['https://allowed.example/news/1', 'https://elsewhere.example/', 'mailto:team@allowed.example']), opened);
  await new Promise((resolve) => setTimeout(resolve, 200));
  record('the view stays on its page', location.href === 'tidewell://app/probe.html', location.href);

  const missing = await settle(fetch('missing.js'));
  record('a path that is not a page file finds nothing', missing.error !== undefined || !missing.value.ok);

  await api.invoke('report', { results });
  await api.window.close();
}

probe().catch((error) => window.launcher.invoke('report', { results, error: String(error) }));
