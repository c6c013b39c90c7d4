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

  function table(headings, rows) {
    return el('table', {}, el('thead', {}, el('tr', {}, ...headings.map((h) => el('th', {}, h)))),
      el('tbody', {}, ...rows.map((cells) => el('tr', {}, ...cells.map((c) => el('td', {}, c === null || c === undefined ? '' : c))))));
  }

  function seconds(value) {
    return value === null || value === undefined ? '–' : Number(value).toFixed(2) + ' s';
  }

  function every(repetition) {
    return repetition ? 'every ' + seconds(repetition.mean_s) + ' (' + seconds(repetition.min_s) + ' to ' +
      seconds(repetition.max_s) + ')' : '–';
  }

  // What the monitor's library decodes from the group, as a box receives it.
  function box(report) {
    if (report === null) {
      return el('div', {class: 'pane', id: 'box'}, el('h2', {}, 'What a box receives'),
        el('p', {}, 'The air is not watched: start the console with --watch-group ADDR:PORT.'));
    }
    if (report.problem) {
      return el('div', {class: 'pane', id: 'box'}, el('h2', {}, 'What a box receives'), el('p', {class: 'problems'}, report.problem));
    }
    const timing = report.timing || {};
    const acquisition = timing.acquisition_s || {};
    const repetition = timing.repetition || {};
    const counts = report.counts || {};
    const faults = report.faults || {faults: 0, list: []};
    const ads = (report.ad_tables || []).map((ad) => {
      const a = ad.attributes || {};
      return [ad.ad_number, ad.version, a.ad_type_name, (ad.complete ? 'complete' : 'incomplete') + ', ' +
        ad.sections_received + ' sections received', a.width ? a.width + ' x ' + a.height : '',
        ad.picture ? ad.picture.bytes + ' bytes' : '', a.text1 ? a.text1.text : '', a.text2 ? a.text2.text : ''];
    });
    const channelTable = report.channel_table;
    const channels = channelTable ? channelTable.channels.map((c) => [c.program_number, c.name, c.address + ':' + c.port, c.section]) : [];
    return el('div', {class: 'pane', id: 'box'},
      el('h2', {}, 'What a box receives from ' + report.group),
      el('p', {}, 'Watching for ' + report.watchingSeconds + ' s: ' + counts.packets + ' packets, ' + counts.sections +
        ' sections, ' + counts.bad_sections + ' bad; ' + faults.faults + ' faults, ' + faults.warnings + ' warnings.'),
      timing.summary ? el('p', {}, timing.summary) : null,
      table(['Acquisition: ads', 'channel table', 'everything', 'Repetition: ads', 'channel table'],
        [[seconds(acquisition.ads), seconds(acquisition.channel_table), seconds(acquisition.all),
          every(repetition.ads), every(repetition.channel_table)]]),
      el('h2', {}, 'Ads (' + ads.length + ')'),
      ads.length ? table(['Ad', 'Version', 'Type', 'Sections', 'Picture', 'Size', 'Text 1', 'Text 2'], ads) : el('p', {}, 'No ad received.'),
      el('h2', {}, channelTable ? 'Channel table, version ' + channelTable.version + ', local time ' +
        (channelTable.local_time ? channelTable.local_time.text : '–') + ' (' + channels.length + ' channels)' : 'Channel table'),
      channelTable ? table(['Number', 'Name', 'Address', 'Section'], channels) : el('p', {}, 'No channel table received.'),
      faults.list && faults.list.length ? el('h2', {}, 'Faults') : null,
      faults.list && faults.list.length ? el('ul', {}, ...faults.list.slice(-20).map((f) => el('li', {}, f.text || f.message || JSON.stringify(f)))) : null);
  }

  async function poll() {
    const answer = await api('GET', '/api/air');
    if (answer.status === 200) {
      document.getElementById('main').replaceChildren(
        el('p', {}, 'What each sender publishes of what it sends, and what a box receives; refreshed every ' + kPollMs / 1000 + ' s.'),
        el('div', {class: 'senders'}, sender('Plakor', answer.body.plakor), sender('Tidewell', answer.body.tidewell)),
        box(answer.body.box));
    }
    if (answer.status !== 401) timer = setTimeout(poll, kPollMs);
  }

  Console.start(() => { clearTimeout(timer); poll(); });
})();
