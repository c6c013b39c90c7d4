'use strict';
// The ad catalogue: the tree by ad type, the selected ad's picture and
// fields, the channels it is shown on. Every change carries the revision of
// the ad as shown; one refused because someone else changed the ad meanwhile
// says what changed, and the page shows the file again.
(() => {
  const {api, el, say} = Console;
  let catalogue = null;
  let selected = null;  // the number of the ad shown

  function entries() {
    return catalogue.types.flatMap((type) => type.entries);
  }

  async function load(keepNumber) {
    const answer = await api('GET', '/api/catalogue');
    if (answer.status !== 200) return;
    catalogue = answer.body;
    if (catalogue.state === 'unreadable') say(catalogue.problem + ' (shown as it is, never written)', 'error');
    render();
    const keep = entries().find((entry) => entry.number === keepNumber);
    if (keep) await show(keep.number); else showNothing();
  }

  function render() {
    const main = document.getElementById('main');
    main.replaceChildren(el('div', {class: 'columns'},
      el('div', {class: 'pane', id: 'tree'}, el('h2', {}, 'Ads by type'), ...catalogue.types.map(typeNode)),
      el('div', {class: 'pane', id: 'editor'}),
      el('div', {class: 'pane', id: 'channels'}, el('h2', {}, 'Shown on channels'))));
  }

  function typeNode(type) {
    const input = el('input', {type: 'file', class: 'hidden-input', accept: '.jpg,.jpeg,.gif,.bmp,image/jpeg,image/gif,image/bmp',
      'data-type': type.code, onchange: (event) => upload(type.code, event.target)});
    const add = el('button', {title: type.addRefusal || 'Add an ad of this type from a picture',
      disabled: Boolean(type.addRefusal) || catalogue.state === 'unreadable',
      'data-add': type.code, onclick: (event) => { event.preventDefault(); input.click(); }}, 'Add…');
    return el('details', {open: true},
      el('summary', {}, el('span', {}, type.name), add, input),
      type.addRefusal ? el('div', {class: 'refusal'}, type.addRefusal) : null,
      el('ul', {class: 'entries'}, ...type.entries.map((entry) =>
        el('li', {'data-number': entry.number, class: entry.number === selected ? 'selected' : '',
          onclick: () => show(entry.number)}, entry.label))));
  }

  function showNothing() {
    selected = null;
    const editor = document.getElementById('editor');
    editor.replaceChildren(el('h2', {}, 'Ad'), el('p', {}, 'No ad is selected.'));
    document.getElementById('channels').replaceChildren(el('h2', {}, 'Shown on channels'));
  }

  async function show(number) {
    const answer = await api('GET', '/api/catalogue/entry?n=' + number);
    if (answer.status !== 200) { say(answer.body.error, 'error'); return; }
    selected = number;
    for (const item of document.querySelectorAll('.entries li')) {
      item.classList.toggle('selected', Number(item.dataset.number) === number);
    }
    renderEntry(answer.body);
  }

  function field(label, name, value, attrs) {
    const id = 'field-' + name;
    return [el('label', {for: id}, label), el('input', Object.assign({id, name, value}, attrs || {}))];
  }

  function renderEntry(entry) {
    const stb = el('select', {id: 'field-stbType', name: 'stbType'},
      ...catalogue.stbTypes.map((name, code) => el('option', {value: code, selected: code === entry.stbType}, name)));
    const form = el('form', {class: 'form', id: 'entry-form'},
      ...field('Name', 'name', entry.name),
      el('label', {}, 'Picture'), el('span', {}, entry.path),
      ...field('Position X', 'posX', entry.posX, {inputmode: 'numeric'}),
      ...field('Position Y', 'posY', entry.posY, {inputmode: 'numeric'}),
      ...field('Duration (s)', 'duration', entry.duration, {inputmode: 'numeric'}),
      ...field('Text 1', 'text1', entry.text1),
      ...field('Text 2', 'text2', entry.text2),
      el('label', {for: 'field-stbType'}, 'STB type'), stb,
      el('div', {class: 'actions'},
        el('button', {type: 'submit', id: 'save'}, 'Save'),
        el('button', {type: 'button', class: 'danger', id: 'delete', onclick: () => remove(entry)}, 'Delete')));
    form.addEventListener('submit', (event) => { event.preventDefault(); save(entry, form); });
    const picture = entry.picture || {summary: '', problems: []};
    document.getElementById('editor').replaceChildren(...[
      el('h2', {}, '[pic-' + entry.number + '] ' + entry.label),
      el('img', {class: 'preview', alt: entry.path, src: '/api/picture?n=' + entry.number + '&r=' + entry.revision.slice(-16)}),
      el('p', {}, picture.summary),
      picture.problems.length ? el('p', {class: 'problems'}, picture.problems.join(' ')) : null,
      form].filter(Boolean));
    const ticks = el('ul', {class: 'channel-ticks'}, ...catalogue.channels.map((channel) => el('li', {},
      el('label', {}, el('input', {type: 'checkbox', 'data-position': channel.position,
        checked: entry.channels.includes(channel.position),
        onchange: (event) => tick(entry, channel.position, event.target)}), ' ' + channel.name))));
    document.getElementById('channels').replaceChildren(el('h2', {}, 'Shown on channels'),
      catalogue.channels.length ? ticks : el('p', {}, 'No channel list to tick from.'));
  }

  // A change refused because the ad changed meanwhile shows the file again.
  async function after(answer, entry, done) {
    if (answer.status === 200) {
      entry.revision = answer.body.revision;
      say(done, 'info');
      await load(entry.number);
      return true;
    }
    say(answer.body.error || 'Refused.', 'error');
    if (answer.status === 409) {
      const message = answer.body.error;
      await load(entry.number);
      say(message, 'error');
    }
    return false;
  }

  async function save(entry, form) {
    const typed = Object.fromEntries(new FormData(form).entries());
    if (typed.name !== entry.name) {
      const renamed = await api('POST', '/api/catalogue/rename', {number: entry.number, revision: entry.revision, name: typed.name});
      if (!await after(renamed, entry, 'Renamed.')) return;
    }
    const fields = {};
    for (const key of ['posX', 'posY', 'duration', 'text1', 'text2', 'stbType']) {
      if (String(typed[key]) !== String(entry[key])) fields[key] = typed[key];
    }
    if (Object.keys(fields).length === 0) return;
    const answer = await api('POST', '/api/catalogue/fields', {number: entry.number, revision: entry.revision, fields});
    await after(answer, entry, 'Saved.');
  }

  async function tick(entry, position, box) {
    const answer = await api('POST', '/api/catalogue/channel',
      {number: entry.number, revision: entry.revision, position, on: box.checked});
    if (!await after(answer, entry, box.checked ? 'Channel ticked.' : 'Channel unticked.')) box.checked = !box.checked;
  }

  async function remove(entry) {
    if (!confirm('Delete ad [pic-' + entry.number + '] ' + entry.label + '?')) return;
    const answer = await api('POST', '/api/catalogue/delete', {number: entry.number, revision: entry.revision});
    if (answer.status === 200) {
      say('Deleted.', 'info');
      await load(null);
    } else {
      await after(answer, entry, '');
    }
  }

  async function upload(type, input) {
    const file = input.files[0];
    input.value = '';
    if (!file) return;
    if (file.size > catalogue.maxUploadBytes) {
      say('Upload: the picture is larger than ' + catalogue.maxUploadBytes + ' bytes; not added.', 'error');
      return;
    }
    const answer = await api('POST', '/api/catalogue/upload?type=' + type + '&file=' + encodeURIComponent(file.name),
      undefined, file);
    if (answer.status !== 200) { say(answer.body.error || 'Upload refused.', 'error'); return; }
    await load(answer.body.number);
    const problems = answer.body.picture.problems;
    say('Added as [pic-' + answer.body.number + ']. ' + problems.join(' '), problems.length ? 'warn' : 'info');
  }

  Console.start(() => load(selected));
})();
