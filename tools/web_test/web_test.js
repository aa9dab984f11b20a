// Drives Debian's chromium (headless, loopback only) against a native host serving the web build.
//   node web_test.js CASE URL OUTDIR
// CASE "play": the page loads, shows the home screen, joins the host's room, plays the level to
// its end by the bot rule and prints the record it wrote ("RESULT {json}" at the end).
// CASE "close": the page joins and plays; a few seconds into the level the tab is closed.
// CASE "silent": the page plays; a few seconds into the level the host (ZK_WEB_TEST_HOST_PID) is
// stopped (SIGSTOP) for a while and then goes on (SIGCONT): the page waits under its dialog, which
// closes by itself when the host is back, and the level is played to its end ("RESULT" as "play").
// CASE "gone": the page plays; a few seconds into the level the host is killed (SIGKILL): the page
// says that the host has left and is back at the room entry panel.
// CASE "stop_gone": as "gone", but the host is stopped first and killed while the page waits
// under its dialog, which then says that the host has left.
// CASE "shots": screenshots of the home screen, of the touch controls on a phone-sized page and
// of the message a browser without WebAssembly gets.
'use strict';
const path = require('path');
const { execSync } = require('child_process');

// Bytes the host's room port has sent and received on its connections so far (the kernel's
// counts, as on the wire: WebSocket frames, compressed).
function portBytes(port) {
  const out = execSync(`ss -tinH state established '( sport = :${port} )'`).toString();
  let sent = 0, received = 0;
  for (const m of out.matchAll(/bytes_acked:(\d+)/g)) sent += parseInt(m[1], 10);
  for (const m of out.matchAll(/bytes_received:(\d+)/g)) received += parseInt(m[1], 10);
  return { sent, received };
}
const { chromium } = require('playwright-core');

const [mode, url, outDir] = process.argv.slice(2);
const limitMs = parseInt(process.env.ZK_WEB_TEST_LIMIT_MS || '600000', 10);

async function launch() {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--use-gl=angle', '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: process.env.ZK_CHROMIUM || '/usr/bin/chromium', headless: true, args });
}

function watch(page, t0, lines) {
  page.on('console', (m) => {
    const text = m.text();
    lines.push(text);
    console.log(`[page ${((Date.now() - t0) / 1000).toFixed(2)} s] ${text}`);
  });
  page.on('pageerror', (e) => console.log('[page error] ' + e));
  // Nothing but the host that served the page is ever asked.
  page.route('**/*', (route) => {
    const u = new URL(route.request().url());
    if (u.hostname === '127.0.0.1' || u.hostname === 'localhost') return route.continue();
    console.log('[blocked] ' + u.href);
    return route.abort();
  });
}

function waitLine(lines, re, ms, from = 0) {
  return new Promise((resolve, reject) => {
    const start = Date.now();
    const tick = () => {
      const hit = lines.slice(from).find((l) => re.test(l));
      if (hit) return resolve(hit);
      if (Date.now() - start > ms) return reject(new Error('timed out waiting for ' + re));
      setTimeout(tick, 100);
    };
    tick();
  });
}

async function frameRate(page, ms) {
  return page.evaluate((ms) => new Promise((resolve) => {
    let n = 0;
    const t0 = performance.now();
    const step = () => { n++; if (performance.now() - t0 < ms) requestAnimationFrame(step); else resolve(n * 1000 / (performance.now() - t0)); };
    requestAnimationFrame(step);
  }), ms);
}

(async () => {
  const browser = await launch();
  const t0 = Date.now();
  try {
    if (mode === 'shots') {
      const ctx = await browser.newContext({ viewport: { width: 1280, height: 720 } });
      const page = await ctx.newPage();
      const lines = [];
      watch(page, t0, lines);
      await page.goto(url + '?join=0');
      await waitLine(lines, /GameApp home shown/, 60000);
      await page.waitForTimeout(1500);
      await page.screenshot({ path: path.join(outDir, 'web_home.png') });
      // What the game saved is in IndexedDB: loaded again, the page finds its settings.
      const firstRun = lines.some((l) => /GlobalSetting loadSetting file not exist/.test(l));
      lines.length = 0;
      await page.reload();
      await waitLine(lines, /GameApp home shown/, 60000);
      const kept = !lines.some((l) => /GlobalSetting loadSetting file not exist/.test(l));
      console.log(`settings kept across a reload: ${kept} (first run made them: ${firstRun})`);
      if (!firstRun || !kept) throw new Error('the settings were not kept in IndexedDB');
      // A phone held sideways, with a touch screen: a level with the touch controls.
      const phone = await browser.newContext({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
      const p2 = await phone.newPage();
      const l2 = [];
      watch(p2, t0, l2);
      await p2.goto(url + '?join=0&scene=level1_1&cutscene=off');
      await waitLine(l2, /GameApp home shown|BaseLevel|level/i, 60000);
      await p2.waitForTimeout(6000);
      await p2.screenshot({ path: path.join(outDir, 'web_touch_phone.png') });
      // A browser without WebAssembly is told so instead of a page that never loads.
      const bare = await browser.newContext({ viewport: { width: 1280, height: 720 } });
      await bare.addInitScript(() => { delete window.WebAssembly; });
      const p3 = await bare.newPage();
      const l3 = [];
      watch(p3, t0, l3);
      await p3.goto(url + '?join=0');
      await waitLine(l3, /cannot run WebAssembly/, 20000);
      await p3.screenshot({ path: path.join(outDir, 'web_no_wasm.png') });
      console.log('RESULT {"shots": 3}');
      return;
    }
    const ctx = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await ctx.newPage();
    const lines = [];
    watch(page, t0, lines);
    const navStart = Date.now();
    await page.goto(url + '?autoplay=1&record=1&cutscene=off');
    const home = await waitLine(lines, /GameApp home shown/, 60000);
    const homeMs = Date.now() - navStart;
    await waitLine(lines, /NetScript level started on this device/, 120000);
    const levelAt = Date.now();
    await page.waitForTimeout(4000);
    const port = process.env.ZK_WEB_TEST_PORT;
    const b0 = port ? portBytes(port) : null;
    const fps = await frameRate(page, 5000);
    const b1 = port ? portBytes(port) : null;
    const wire = b0 ? { host_to_page: Math.round((b1.sent - b0.sent) / 5), page_to_host: Math.round((b1.received - b0.received) / 5) } : null;
    console.log('bytes per second on the wire: ' + JSON.stringify(wire) + ', frames per second: ' + fps.toFixed(1));
    if (mode === 'play' || mode === 'close')
      await page.screenshot({ path: path.join(outDir, mode === 'close' ? 'web_level_before_close.png' : 'web_level.png') });
    let stoppedAt = -1;
    const host = { silent_s: null, waiting_after_s: null, closed_after_s: null, left_after_s: null };
    if (mode === 'silent' || mode === 'gone' || mode === 'stop_gone') {
      const pid = parseInt(process.env.ZK_WEB_TEST_HOST_PID, 10);
      if (!(pid > 0)) throw new Error('no host PID');
      const since = (t) => Math.round(Date.now() - t) / 1000;
      const at = () => `[test ${((Date.now() - t0) / 1000).toFixed(2)} s]`;
      const from = lines.length;
      stoppedAt = from;
      let stopped = Date.now();
      process.kill(pid, mode === 'gone' ? 'SIGKILL' : 'SIGSTOP');
      console.log(`${at()} host ${pid} ${mode === 'gone' ? 'killed' : 'stopped'}`);
      if (mode === 'stop_gone') {
        // Waited for under the dialog, with the page's question to the stopped host pending (its
        // machine still takes the connection), then killed: the dialog says that it has left.
        await waitLine(lines, /HostGoneDialog waiting for the host/, 4000, from);
        host.waiting_after_s = since(stopped);
        await page.waitForTimeout(1500);
        stopped = Date.now();
        process.kill(pid, 'SIGKILL');
        console.log(`${at()} host ${pid} killed`);
      }
      if (mode === 'silent') {
        const silentMs = parseInt(process.env.ZK_WEB_TEST_SILENT_MS || '8000', 10);
        try {
          // A host silent for 3 s is lost; the dialog follows within a frame or two.
          await waitLine(lines, /HostGoneDialog waiting for the host/, 4000, from);
          host.waiting_after_s = since(stopped);
          console.log(`${at()} waiting dialog ${host.waiting_after_s} s after the stop`);
          await page.waitForTimeout(1200);  // the countdown has ticked
          await page.screenshot({ path: path.join(outDir, 'web_host_waiting.png') });
          await page.waitForTimeout(Math.max(0, silentMs - (Date.now() - stopped)));
        } finally {
          process.kill(pid, 'SIGCONT');
        }
        host.silent_s = since(stopped);
        const resumed = Date.now();
        const back = lines.length;
        console.log(`${at()} host ${pid} resumed after ${host.silent_s} s`);
        await waitLine(lines, /HostGoneDialog closed, the host is back/, 5000, back);
        host.closed_after_s = since(resumed);
        console.log(`${at()} waiting dialog closed ${host.closed_after_s} s after the host resumed`);
        await page.waitForTimeout(1500);
        await page.screenshot({ path: path.join(outDir, 'web_host_back.png') });
      } else {
        // Said in the level (where its waiting dialog was up) or at the lobby it goes back to.
        await waitLine(lines, /HostGoneDialog shown/, 10000, from);
        host.left_after_s = since(stopped);
        console.log(`${at()} host-left dialog ${host.left_after_s} s after the kill`);
        if (mode === 'stop_gone') await page.screenshot({ path: path.join(outDir, 'web_host_left_level.png') });
        // The lobby opens at its room entry panel and says it there.
        await waitLine(lines, /LevelSync hostLeft/, 5000, from);
        const left = lines.findIndex((l, i) => i >= from && /LevelSync hostLeft/.test(l));
        await waitLine(lines, /^Lobby ready/, 15000, left);
        const lobbyAt = lines.findIndex((l, i) => i > left && /^Lobby ready/.test(l));
        host.lobby_after_s = since(stopped);
        // Said by the lobby, and by the waiting dialog before it where there was one.
        const said = lines.slice(left, lobbyAt).filter((l) => /HostGoneDialog shown/.test(l)).length;
        if (said !== (mode === 'stop_gone' ? 2 : 1))
          throw new Error(`the host's going was said ${said} times`);
        await page.waitForTimeout(2500);
        const moved = lines.slice(lobbyAt).find((l) => /Lobby transferPanel/.test(l));
        if (moved) throw new Error('the lobby left its room entry panel: ' + moved);
        await page.screenshot({ path: path.join(outDir, 'web_host_left.png') });
        console.log(`RESULT ${JSON.stringify({ host })}`);
        return;
      }
    }
    if (mode === 'close') {
      await page.waitForTimeout(2000);
      await page.close();
      console.log(`RESULT ${JSON.stringify({ closed_after_s: (Date.now() - levelAt) / 1000 })}`);
      return;
    }
    const rec = await waitLine(lines, /^RecordOut record /, limitMs);
    const record = JSON.parse(rec.replace(/^RecordOut record /, ''));
    if (mode === 'silent' && lines.slice(stoppedAt).some((l) => /LevelSync hostLeft|HostGoneDialog shown/.test(l)))
      throw new Error('the page gave up a host that was only silent');
    const result = { home_ms: homeMs, home_line: home, fps_in_level: Math.round(fps * 10) / 10, bytes_per_second: wire, record };
    if (mode === 'silent') result.host = host;
    console.log(`RESULT ${JSON.stringify(result)}`);
  } finally {
    await browser.close();
  }
})().catch((e) => { console.log('FAILED ' + e.message); process.exit(1); });
