'use strict';
// What every page of the console shares: the login, calls to the API with
// the anti-forgery token, the notice line and a small element builder.
const Console = (() => {
  let csrf = null;
  let whenLoggedIn = null;

  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
      else if (key === 'class') node.className = value;
      else if (value === true) node.setAttribute(key, '');
      else if (value !== false && value !== null && value !== undefined) node.setAttribute(key, value);
    }
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }

  function say(text, kind) {
    const notice = document.getElementById('notice');
    notice.textContent = text || '';
    notice.className = text ? (kind || 'info') : '';
  }

  function showLogin(message) {
    document.getElementById('main').hidden = true;
    document.getElementById('logout').hidden = true;
    const login = document.getElementById('login');
    login.hidden = false;
    login.querySelector('.login-error').textContent = message || '';
    login.querySelector('input').focus();
  }

  async function logIn(event) {
    event.preventDefault();
    const input = document.getElementById('password');
    const response = await fetch('/api/login', {
      method: 'POST', credentials: 'same-origin',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({password: input.value}),
    });
    input.value = '';
    const body = await response.json().catch(() => ({}));
    if (response.status !== 200) return showLogin(body.error || 'Login refused.');
    csrf = body.csrf;
    ready();
  }

  function ready() {
    document.getElementById('login').hidden = true;
    document.getElementById('main').hidden = false;
    document.getElementById('logout').hidden = false;
    if (whenLoggedIn) whenLoggedIn();
  }

  // {status, body}; a 401 shows the login again.
  async function api(method, path, body, raw) {
    const headers = {};
    if (method !== 'GET') headers['X-CSRF-Token'] = csrf || '';
    let payload;
    if (raw !== undefined) {
      payload = raw;
      headers['Content-Type'] = 'application/octet-stream';
    } else if (body !== undefined) {
      payload = JSON.stringify(body);
      headers['Content-Type'] = 'application/json';
    }
    const response = await fetch(path, {method, headers, body: payload, credentials: 'same-origin'});
    const answer = await response.json().catch(() => ({}));
    if (response.status === 401 && path !== '/api/login') showLogin('Log in again.');
    return {status: response.status, body: answer};
  }

  async function logOut() {
    await api('POST', '/api/logout', {});
    csrf = null;
    showLogin('Logged out.');
  }

  async function start(onReady) {
    whenLoggedIn = onReady;
    document.getElementById('login-form').addEventListener('submit', logIn);
    document.getElementById('logout').addEventListener('click', logOut);
    const here = location.pathname === '/' ? '/catalogue.html' : location.pathname;
    for (const link of document.querySelectorAll('nav a')) {
      if (link.getAttribute('href') === here) link.classList.add('here');
    }
    const session = await fetch('/api/session', {credentials: 'same-origin'});
    if (session.status !== 200) return showLogin('');
    csrf = (await session.json()).csrf;
    ready();
  }

  return {api, el, say, start};
})();
