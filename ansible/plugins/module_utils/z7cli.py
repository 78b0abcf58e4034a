# -*- coding: utf-8 -*-
# Copyright 2026 The Z7config developers.
"""z7cli for the modules: its link options, running it, and reading what it
answers (JSON on standard output, messages on standard error, the exit code).
Nothing here talks to a modem: every job is z7cli's."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import re

EXIT_WORDS = {
    0: 'done',
    1: 'refused or answered wrongly',
    2: 'usage',
    3: 'link error',
    4: 'time-out',
    5: 'file error',
    6: 'busy or interrupted',
}

# The options every module takes: the link and the program folder.
LINK_ARGUMENT_SPEC = dict(
    host=dict(type='str'),
    port=dict(type='int'),
    serial=dict(type='str'),
    baud=dict(type='int'),
    app_dir=dict(type='path'),
    executable=dict(type='path'),
)
LINK_MUTUALLY_EXCLUSIVE = [('host', 'serial')]
LINK_REQUIRED_BY = dict(port='host', baud='serial')

_SECRET_VALUE = re.compile(r'(BT\s+PASSKEY|AESKEY)(\s*[:=]?\s*)[^\s\'"]+', re.IGNORECASE)
_PASSKEY_SETTING = 'BT PASSKEY'


def masked(text):
    """Text with the value of a pass key or AES key command replaced."""
    return _SECRET_VALUE.sub(r'\1\2<masked>', text)


def setting_key(submenu, command):
    """The name of a setting as z7cli's tables show it ("PACket APRS COmment")."""
    return command if submenu == '>' else '%s %s' % (submenu, command)


def split_setting_key(key):
    """The submenu and command of a setting's name: the first of several words
    is the submenu; a single word stands in the main menu (">")."""
    words = key.split()
    if len(words) < 2:
        return '>', key.strip()
    return words[0], ' '.join(words[1:])


def rows_document(settings):
    """A parameter file z7cli reads (its JSON format) from name -> value."""
    rows = []
    for key, value in settings.items():
        submenu, command = split_setting_key(key)
        rows.append(dict(submenu=submenu, command=command, option='opt', value=value_text(value)))
    return json.dumps(dict(parameters=rows), indent=2)


def value_text(value):
    """A setting's value as the modem's text: a switch is 1 or 0, nothing an empty text."""
    if value is None:
        return ''
    if isinstance(value, bool):
        return '1' if value else '0'
    return '%s' % (value,)


def messages(stderr):
    """z7cli's messages on standard error: each "z7cli: " line with the
    indented lines that go on from it, joined into one line."""
    found = []
    for line in stderr.splitlines():
        if line.startswith('z7cli: '):
            found.append(line[len('z7cli: '):].strip())
        elif line.startswith('    ') and found:
            found[-1] += ' ' + line.strip()
    return [masked(message) for message in found]


def last_message(stderr):
    found = messages(stderr)
    if found:
        return found[-1]
    lines = [line.strip() for line in stderr.splitlines() if line.strip()]
    return masked(lines[-1]) if lines else ''


def failure_text(what, rc, stderr):
    """The message of a failed task: the exit code, its meaning and z7cli's last error line."""
    word = EXIT_WORDS.get(rc, 'ended by a signal' if rc < 0 else 'unknown exit code')
    line = last_message(stderr)
    return 'z7cli %s failed with exit code %d (%s)%s' % (what, rc, word, ': ' + line if line else '')


def json_object(stdout):
    """The JSON object z7cli printed, or None when it printed none."""
    try:
        value = json.loads(stdout)
    except ValueError:
        return None
    return value if isinstance(value, dict) else None


def identity(stdout, with_passkey=False):
    """identify --json: model, letter, firmware, bios, attribute, serial, link (and the pass key when asked)."""
    found = json_object(stdout)
    if found is None or 'model' not in found:
        return None
    if not with_passkey:
        found.pop('passkey', None)
    return found


class Comparison(object):
    """diff --json: the modem's settings against a file's, row by row."""

    def __init__(self, rows):
        self.rows = rows

    @classmethod
    def parse(cls, stdout):
        found = json_object(stdout)
        if found is None or not isinstance(found.get('rows'), list):
            return None
        rows = []
        for row in found['rows']:
            if not isinstance(row, dict) or not isinstance(row.get('command'), str):
                return None
            rows.append(row)
        return cls(rows)

    def changes(self):
        """The settings the file sets to another value than the modem holds."""
        return [self._change(row) for row in self.rows if row.get('state') == 'differs']

    def not_written(self):
        """Rows of the file that are never written: read-only, or not reported by the modem."""
        result = []
        for row in self.rows:
            if row.get('file') is None:
                continue
            state = row.get('state')
            key = setting_key(row.get('submenu', '>'), row['command'])
            if state == 'only in the file':
                result.append(dict(setting=key, reason='the modem did not report it'))
            elif state == 'read-only' and row.get('modem') is None:
                result.append(dict(setting=key, reason='the modem has no such setting'))
            elif state == 'read-only':
                result.append(dict(setting=key, reason='read-only'))
        return result

    @staticmethod
    def _change(row):
        key = setting_key(row.get('submenu', '>'), row['command'])
        before, after = row.get('modem'), row.get('file')
        if key.upper() == _PASSKEY_SETTING:
            before, after = '<masked>', '<masked>'
        return dict(setting=key, before=before, after=after)


def diff_texts(changes):
    """Ansible's before/after of the changed settings, one "name: value" a line."""
    before = ''.join('%s: %s\n' % (c['setting'], c['before']) for c in changes)
    after = ''.join('%s: %s\n' % (c['setting'], c['after']) for c in changes)
    return dict(before=before, after=after)


_BACKUP_LINE = re.compile(r'^backup: (?P<path>.+)$')


def backup_path(stdout, stderr):
    """Where z7cli put the backup it made before writing: the "backup" field
    of its JSON result, else its "z7cli: backup: PATH" line; None when it
    says nothing of one."""
    found = json_object(stdout)
    if found is not None and isinstance(found.get('backup'), str):
        return found['backup']
    for message in messages(stderr):
        match = _BACKUP_LINE.match(message)
        if match:
            return match.group('path')
    return None


def flash_dates(stdout):
    """flash --json: the image's date and the flash's (None when unknown), as YYYY-MM-DD."""
    found = json_object(stdout)
    if found is None or not isinstance(found.get('image_date'), str):
        return None
    flash_date = found.get('flash_date')
    return dict(image_date=found['image_date'],
                flash_date=flash_date if isinstance(flash_date, str) else None,
                flashed=found.get('flashed') is True)


def flash_decision(dates):
    """What a flash of the image would do to the modem's firmware, by date:
    'same' (nothing to do), 'newer' (z7cli flashes it) or 'older' (not newer,
    or the flash's date unknown: z7cli flashes it only with --yes-older)."""
    if dates['flash_date'] is None:
        return 'older'
    if dates['image_date'] == dates['flash_date']:
        return 'same'
    return 'newer' if dates['image_date'] > dates['flash_date'] else 'older'


class Z7cli(object):
    """z7cli run for one module on the modem its link options name."""

    def __init__(self, module):
        self.module = module
        params = module.params
        self.executable = params.get('executable') or module.get_bin_path('z7cli', required=True)

    def link_arguments(self):
        params = self.module.params
        arguments = []
        if params.get('host'):
            arguments += ['--host', params['host']]
            if params.get('port') is not None:
                arguments += ['--port', '%d' % params['port']]
        elif params.get('serial'):
            arguments += ['--serial', params['serial']]
            if params.get('baud') is not None:
                arguments += ['--baud', '%d' % params['baud']]
        if params.get('app_dir'):
            arguments += ['--app-dir', params['app_dir']]
        return arguments

    def run(self, command, *arguments):
        """Runs `z7cli LINK COMMAND ARGUMENTS --quiet`: (exit code, stdout, stderr)."""
        argv = [self.executable] + self.link_arguments() + [command] + list(arguments) + ['--quiet']
        return self.module.run_command(argv, environ_update=dict(LC_ALL='C.UTF-8'))

    def fail(self, what, rc, stderr, **result):
        self.module.fail_json(msg=failure_text(what, rc, stderr), rc=rc, **result)
