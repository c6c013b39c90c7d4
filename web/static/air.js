'use strict';
// What each sender says it sends, read again every few seconds.
(() => {
  const {api, el} = Console;
  const kPollMs = 2000;
  let timer = null;

  function sender(title, status) {
    const rows = Object.entries(status.fields).map(([key, value]) => el('tr', {}, el('td', {}, key), el('td', {}, value)));
    return el('div', {class: 'pane', id: 'sender-' + title.toLowerCase()},
      el('h2', {}, title + ' ', el('span', {class: 'state ' + status.state}, status.state)),
      el('p', {}, status.text),
      status.ageSeconds >= 0 ? el('p', {class: 'refusal'}, 'Published ' + status.ageSeconds + ' s ago.') : null,
      rows.length ? el('table', {class: 'fields'}, el('tbody', {}, ...rows)) : null);
  }

  async function poll() {
    const answer = await api('GET', '/api/air');
    if (answer.status === 200) {
      document.getElementById('main').replaceChildren(
        el('p', {}, 'What each sender publishes of what it sends; refreshed every ' + kPollMs / 1000 + ' s.'),
        el('div', {class: 'senders'}, sender('Plakor', answer.body.plakor), sender('Tidewell', answer.body.tidewell)));
    }
    if (answer.status !== 401) timer = setTimeout(poll, kPollMs);
  }

  Console.start(() => { clearTimeout(timer); poll(); });
})();
