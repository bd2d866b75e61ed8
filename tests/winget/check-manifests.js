#!/usr/bin/env node
// The winget manifests of a release (version, installer, default locale) read against winget's
// own schemas, and then against what a schema cannot know: Tamberly's /? codes (every one mapped,
// none made up), its own reading of the switches once winget has put paths into their tokens,
// the project's one version, the uninstall entry's names and the installer's SHA-256.
//   check-manifests.js --manifests DIR --installer Tamberly.exe --tool tamberly_command_line
//                      --version X.Y.Z --product installer/Product.h --schemas DIR
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const { execFileSync } = require('child_process');
const Ajv = require('ajv');
const addFormats = require('ajv-formats');
const yaml = require('js-yaml');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (process.env.QUORLANE_WINGET_SCHEMAS) args.schemas = process.env.QUORLANE_WINGET_SCHEMAS;

let failures = 0, checks = 0;
function check(condition, what) {
  ++checks;
  if (!condition) {
    ++failures;
    console.error('FAILED: ' + what);
  }
}

const id = 'Zembrook.Quorlane';
const files = {
  version: `${id}.yaml`,
  installer: `${id}.installer.yaml`,
  defaultLocale: `${id}.locale.ru-RU.yaml`,
};
if (!fs.existsSync(args.schemas)) {
  console.error(`no winget schemas at ${args.schemas} (set QUORLANE_WINGET_SCHEMAS)`);
  process.exit(1);
}
const manifests = {};
for (const [type, name] of Object.entries(files)) {
  const file = path.join(args.manifests, name);
  if (!fs.existsSync(file)) {
    console.error(`no manifest ${file}: scripts/build win32 writes it`);
    process.exit(1);
  }
  const manifest = yaml.load(fs.readFileSync(file, 'utf8'));
  manifests[type] = manifest;
  const schema = JSON.parse(fs.readFileSync(path.join(args.schemas, `manifest.${type}.1.10.0.json`), 'utf8'));
  const ajv = new Ajv({ allErrors: true, strict: false });
  addFormats(ajv);
  ajv.addFormat('long', { type: 'number', validate: Number.isInteger });  // winget's own name for a 64-bit integer
  const valid = ajv.validate(schema, manifest);
  check(valid, `${name} against manifest.${type}.1.10.0.json: ${ajv.errorsText(ajv.errors)}`);
  check(manifest.ManifestType === type && manifest.ManifestVersion === '1.10.0', `${name}: its type and version`);
  check(manifest.PackageIdentifier === id, `${name}: PackageIdentifier ${manifest.PackageIdentifier}`);
  check(manifest.PackageVersion === args.version, `${name}: PackageVersion ${manifest.PackageVersion}, not ${args.version}`);
}
const installer = manifests.installer, locale = manifests.defaultLocale;
check(manifests.version.DefaultLocale === locale.PackageLocale, 'the default locale is the one described');

// The switches as Tamberly reads them once winget has put paths with blanks and Cyrillic letters in.
const tool = (line) => execFileSync(args.tool, line === undefined ? [] : [line], { encoding: 'utf8' });
const switches = installer.InstallerSwitches;
check(installer.InstallerType === 'exe', 'InstallerType exe');
check(switches.Silent === '/S' && switches.SilentWithProgress === '/S', 'Silent and SilentWithProgress are /S');
check(/^\/D=/.test(switches.InstallLocation) && switches.InstallLocation.includes('<INSTALLPATH>'), 'InstallLocation: /D= with <INSTALLPATH>');
check(/^\/LOG=/.test(switches.Log) && switches.Log.includes('<LOGPATH>'), 'Log: /LOG= with <LOGPATH>');
const folder = 'C:\\Program Files (x86)\\Мой Quorlane', log = 'C:\\Users\\Иван Петров\\AppData\\Local\\Temp\\Q 1.log';
const location = switches.InstallLocation.replace('<INSTALLPATH>', folder), logSwitch = switches.Log.replace('<LOGPATH>', log);
// winget has put the location before the log and after it, as its versions differ.
for (const line of [`T.exe ${switches.Silent} ${location} ${logSwitch}`, `T.exe ${switches.Silent} ${logSwitch} ${location}`]) {
  const [mode, readFolder, readLog] = tool(line).split('\n');
  check(mode === 'silent-install' && readFolder === folder && readLog === log, `Tamberly reads ${line} as ${mode} / ${readFolder} / ${readLog}`);
}

// Every exit code of /? but 0 is mapped, to a meaning where winget has one of its own; nothing else is.
const usage = tool();
const codes = [...usage.matchAll(/^(\d+) - (.*)$/gm)].map((m) => Number(m[1]));
check(codes.length >= 10 && codes[0] === 0, `the /? text lists the exit codes (${codes})`);
const mapped = new Map((installer.ExpectedReturnCodes || []).map((e) => [e.InstallerReturnCode, e.ReturnResponse]));
check(mapped.size === (installer.ExpectedReturnCodes || []).length, 'each code mapped once');
for (const code of codes.filter((c) => c !== 0)) check(mapped.has(code), `exit code ${code} of /? is mapped`);
for (const code of mapped.keys()) check(codes.includes(code), `ExpectedReturnCodes maps ${code}, which /? does not list`);
const meaning = (pattern) => {
  const line = usage.split(/\r?\n/).find((l) => pattern.test(l));
  return line ? Number(line.split(' - ')[0]) : undefined;
};
for (const [pattern, response] of [
  [/другой установщик/, 'installInProgress'],
  [/после перезагрузки/, 'rebootRequiredToFinish'],
  [/более новая версия/, 'downgrade'],
  [/неверная командная строка/, 'invalidParameter'],
  [/через ссылку/, 'blockedByPolicy'],
]) {
  const code = meaning(pattern);
  check(code !== undefined && mapped.get(code) === response, `the code of "${pattern.source}" (${code}) means ${response}`);
}
check(mapped.get(1618) === 'installInProgress' && mapped.get(3010) === 'rebootRequiredToFinish', '1618 and 3010 as Windows Installer means them');

// The uninstall entry that the installation writes, and the release's own file.
const product = fs.readFileSync(args.product, 'utf8');
const constant = (name) => (product.match(new RegExp(`${name}\\[\\] = "([^"]*)"`)) || [])[1];
const entries = installer.AppsAndFeaturesEntries || [];
check(entries.length === 1, 'one Apps & features entry');
const entry = entries[0] || {};
check(entry.DisplayName === constant('kDisplayName') && entry.Publisher === constant('kPublisher'), 'the entry\'s DisplayName and Publisher');
check(entry.DisplayVersion === args.version, 'the entry\'s DisplayVersion is the project\'s');
check(entry.ProductCode === constant('kEntryKey') && installer.ProductCode === constant('kEntryKey'), 'ProductCode is the entry\'s key');
check(locale.Publisher === constant('kPublisher') && locale.PackageName === constant('kDisplayName'), 'the locale\'s publisher and name');
check(locale.ShortDescription === constant('kShortcutDescription'), 'the short description is the shortcuts\'');
check(/[а-яё]/i.test(locale.Description || '') && locale.PackageLocale === 'ru-RU', 'a Russian description');
const sha = crypto.createHash('sha256').update(fs.readFileSync(args.installer)).digest('hex').toUpperCase();
check((installer.Installers || []).length === 1 && installer.Installers[0].InstallerSha256 === sha &&
      installer.Installers[0].Architecture === 'x86', 'one x86 installer, with the SHA-256 of the built Tamberly.exe');

console.log(`${checks - failures} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
