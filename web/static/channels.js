'use strict';
// The channel list: the table with the rows the six sections cannot carry
// marked, the form for Add and Modify, Delete, the order and the send period.
(() => {
  const {api, el, say} = Console;
  let list = null;
  let row = null;  // the highlighted row

  const fields = [
    ['number', 'Number', 'numeric'], ['name', 'Name'], ['address', 'Address'],
    ['port', 'Port', 'numeric'], ['remark', 'Remark'], ['group', 'Group', 'numeric'],
  ];

  async function load() {
    const answer = await api('GET', '/api/channels');
    if (answer.status !== 200) return;
    show(answer.body);
  }

  function show(body) {
    list = body;
    if (row !== null && row >= list.channels.length) row = null;
    render();
    if (list.problem) say(list.problem, 'error');
    else if (list.notice) say(list.notice, 'warn');
  }

  function render() {
    const head = el('tr', {}, ...['#', 'Number', 'Name', 'Address', 'Port', 'Remark', 'Group', 'HD'].map((name) => el('th', {}, name)));
    const body = el('tbody', {}, ...list.channels.map((channel) => el('tr', {
      class: (channel.onAir ? '' : 'off-air') + (channel.row === row ? ' selected' : ''),
      title: channel.onAir ? '' : 'Not on the air: the six sections are full with the first ' + list.fit + ' channels. Shorter names or fewer channels make room.',
      'data-row': channel.row, onclick: () => pick(channel.row)},
      el('td', {}, channel.row + 1), el('td', {}, channel.number), el('td', {}, channel.name), el('td', {}, channel.address),
      el('td', {}, channel.port), el('td', {}, channel.remark), el('td', {}, channel.group), el('td', {}, channel.hd))));
    const form = el('form', {class: 'channel-form', id: 'channel-form'},
      ...fields.map(([name, label, mode]) => el('label', {}, label, el('input', {name, id: 'channel-' + name, inputmode: mode || null}))),
      el('label', {}, 'HD', el('input', {type: 'checkbox', name: 'hd', id: 'channel-hd'})),
      el('button', {type: 'button', id: 'add', onclick: () => change('/api/channels/add')}, 'Add'),
      el('button', {type: 'button', id: 'modify', onclick: () => change('/api/channels/modify')}, 'Modify'),
      el('button', {type: 'button', id: 'delete', class: 'danger', onclick: remove}, 'Delete'));
    const period = el('input', {id: 'period', value: list.sendPeriodMs, inputmode: 'numeric', size: 6});
    const order = el('input', {type: 'checkbox', id: 'order', checked: list.orderByNumber,
      onchange: (event) => settings({orderByNumber: event.target.checked})});
    document.getElementById('main').replaceChildren(
      el('div', {class: 'pane'},
        el('p', {}, list.channels.length + ' channels, version ' + list.version + '; ' + list.fit + ' fit the six sections.'),
        el('div', {class: 'table-wrap'}, el('table', {id: 'channel-table'}, el('thead', {}, head), body)),
        form,
        el('p', {}, el('label', {}, 'Send Rate(ms) ', period), ' ',
          el('button', {id: 'set-period', onclick: () => settings({sendPeriodMs: period.value})}, 'Set'), ' ',
          el('label', {}, order, ' Order by Number'))));
    if (row !== null) fill(list.channels[row]);
  }

  function pick(index) {
    row = index;
    for (const tr of document.querySelectorAll('#channel-table tbody tr')) {
      tr.classList.toggle('selected', Number(tr.dataset.row) === index);
    }
    fill(list.channels[index]);
  }

  function fill(channel) {
    for (const [name] of fields) document.getElementById('channel-' + name).value = channel[name];
    document.getElementById('channel-hd').checked = channel.hd > 0;
  }

  function typed() {
    const channel = {};
    for (const [name] of fields) channel[name] = document.getElementById('channel-' + name).value;
    channel.hd = document.getElementById('channel-hd').checked;
    return channel;
  }

  async function send(path, body) {
    body.revision = list.revision;
    let answer = await api('POST', path, body);
    if (answer.status === 409 && answer.body.confirm) {
      if (!confirm(answer.body.error)) return;
      body.confirm = true;
      answer = await api('POST', path, body);
    }
    if (answer.status === 200) {
      show(answer.body);
      const said = answer.body.said || [];
      if (said.length) say(said.join(' '), 'warn');
      else if (!list.notice) say('Saved.', 'info');
      return;
    }
    if (answer.body.list) show(answer.body.list);
    say(answer.body.error || 'Refused.', 'error');
  }

  function change(path) {
    if (path.endsWith('modify') && row === null) { say('Click the channel to modify in the list first.', 'error'); return; }
    const body = {channel: typed()};
    if (path.endsWith('modify')) body.row = row;
    return send(path, body);
  }

  function remove() {
    if (row === null) { say('Click the channel to delete in the list first.', 'error'); return; }
    const channel = list.channels[row];
    if (!confirm('Delete channel ' + channel.number + ' ' + channel.name + '?')) return;
    const index = row;
    row = null;
    return send('/api/channels/delete', {row: index});
  }

  function settings(change) { return send('/api/channels/settings', change); }

  Console.start(load);
})();
