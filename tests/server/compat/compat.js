// Drives sushi-server with Parse's JavaScript SDK: anonymous log-in, create, query with
// lessThan/descending/limit, increment, add, delete, and the not-found error.
// Usage: node compat.js SERVER_PROGRAM SCHEMA_FILE
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const Parse = require('parse/node');

const [serverProgram, schemaFile] = process.argv.slice(2);
const appId = 'compat-app', restKey = 'compat-rest', masterKey = 'compat-master';

function check(condition, what) {
  if (!condition) throw new Error('check failed: ' + what);
}

function startServer(folder) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverProgram, ['--listen', '127.0.0.1:0', '--store', 'sqlite:' + path.join(folder, 'store.db'),
      '--schema', schemaFile, '--app-id', appId, '--rest-key', restKey, '--master-key', masterKey,
      '--log-level', 'warning'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const match = /listening on [0-9.]+:(\d+)/.exec(text);
      if (match) resolve({ child, port: Number(match[1]) });
    });
    child.on('exit', (code) => reject(new Error('server exited with ' + code)));
  });
}

function caption(speech) {
  const entry = new Parse.Object('ContestData');
  entry.set({ Guid: 'g', ThemeWord: '月曜日', Speech: speech, ShotGenre: 'samurai', ShotName: 'samurai_01',
    Grade: 0, PlayerLevel: 1, FontSize: 28, IsBold: false, ZuraIndex: 0, PlayerName: '見習い 名無し',
    NumWin1: 0, NumWin2: 0, NumWin3: 0, NumWin4: 0, NumLose1: 0, NumAnswer: 0, BuildVersion: 10520, IsPreferedBuild: false });
  return entry;
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'sushi-compat-'));
  const { child, port } = await startServer(folder);
  try {
    Parse.initialize(appId, restKey);
    Parse.User.enableUnsafeCurrentUser();  // one install per process: keep its session
    Parse.masterKey = masterKey;
    Parse.serverURL = 'http://127.0.0.1:' + port + '/1';

    const author = await Parse.AnonymousUtils.logIn();
    check(author.getSessionToken(), 'anonymous log-in gives a session token');
    const saved = [];
    for (const speech of ['one', 'two', 'three']) {
      saved.push(await caption(speech).save());
      await new Promise((r) => setTimeout(r, 5));
    }
    check(saved.every((o) => /^[A-Za-z0-9]{10}$/.test(o.id)), 'ten-character ids');

    const newest = await new Parse.Query('ContestData').lessThan('createdAt', saved[2].createdAt)
      .descending('createdAt').limit(1).find();
    check(newest.length === 1 && newest[0].id === saved[1].id, 'lessThan + descending + limit finds the second entry');
    const all = await new Parse.Query('ContestData').descending('createdAt').limit(30).find();
    check(all.map((o) => o.get('Speech')).join() === 'three,two,one', 'newest first');

    await Parse.User.logOut();
    await Parse.AnonymousUtils.logIn();  // another install judges
    const judged = all[0];
    judged.increment('NumAnswer');
    judged.increment('NumWin3');
    judged.add('ZuraArray', 4);
    await judged.save();
    const fetched = await new Parse.Query('ContestData').get(judged.id);
    check(fetched.get('NumAnswer') === 1 && fetched.get('NumWin3') === 1, 'increments counted');
    check(JSON.stringify(fetched.get('ZuraArray')) === '[4]', 'append');
    let refused = null;
    try {
      fetched.increment('NumAnswer');
      fetched.increment('NumWin3');
      await fetched.save();
    } catch (e) {
      refused = e;
    }
    check(refused && refused.code === Parse.Error.OPERATION_FORBIDDEN, 'a second verdict is refused');

    const code = new Parse.Object('GiftCode');
    await code.save({ Code: 'COMPAT', Amount: 5 }, { useMasterKey: true });
    const found = await new Parse.Query('GiftCode').equalTo('Code', 'COMPAT').limit(1).find();
    check(found.length === 1 && found[0].get('Amount') === 5, 'gift code found');
    await found[0].destroy();
    let gone = null;
    try {
      await found[0].destroy();
    } catch (e) {
      gone = e;
    }
    check(gone && gone.code === Parse.Error.OBJECT_NOT_FOUND, 'a second delete: object not found');

    let missing = null;
    try {
      await new Parse.Query('ContestData').get('NoSuchId00');
    } catch (e) {
      missing = e;
    }
    check(missing && missing.code === Parse.Error.OBJECT_NOT_FOUND, 'fetch of a missing object: code 101');
    console.log('compat: all checks passed');
  } finally {
    child.removeAllListeners('exit');
    child.kill('SIGTERM');
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error('compat: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
