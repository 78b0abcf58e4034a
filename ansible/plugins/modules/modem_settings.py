#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Z7config developers.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: modem_settings
short_description: Keep a modem's settings as declared
description:
  - Compares the declared settings with the modem's (C(z7cli diff)) and writes only those that differ
    (C(z7cli write --only-changed)), then stores them in the modem's non-volatile memory.
  - Reports C(changed) only when a setting was written.
  - The settings come as a parameter file on the station (I(src)) or as a dict of setting -> value (I(settings)).
  - C(z7cli) keeps a backup of the modem's settings on the station before it changes any; its path is returned as
    I(backup_file).
version_added: 0.1.0
author:
  - The Z7config developers (!UNKNOWN)
options:
  src:
    description:
      - A parameter file on the station in any format C(z7cli) reads, by its extension
        (a set file such as C(.setk330), C(.json) or C(.csv) as C(z7cli read) writes them).
      - Its read-only rows, and rows the modem does not report, are left out and listed in I(not_written).
    type: path
  settings:
    description:
      - The settings as a dict, each setting named as C(z7cli read) shows it (C(MYcall), C(PACket APRS COmment))
        with its value as the modem's text; C(true) and C(false) stand for 1 and 0.
      - A setting the modem does not have, or cannot write, fails the task before anything is written.
    type: dict
  store:
    description:
      - Store the written settings in the modem's non-volatile memory (SAP); without it they hold until the modem
        restarts.
    type: bool
    default: true
extends_documentation_fragment:
  - z7config.modems.link
attributes:
  check_mode:
    support: full
    description: Reads the modem and says what would change; writes and stores nothing.
  diff_mode:
    support: full
    description: Shows the modem's value and the declared one of each setting that differs.
notes:
  - A value the modem refuses fails the task with C(z7cli)'s message, which names the setting.
  - The values of C(BT PASSKEY) are shown as C(<masked>) in I(changes) and in the diff.
'''

EXAMPLES = r'''
- name: Keep the club's settings in the modem of this station
  z7config.modems.modem_settings:
    host: 127.0.0.1
    port: 3000
    settings:
      MYcall: DL1ABC
      PACket APRS COmment: Club station
      ADECoder Delay: 60
      Listen: true

- name: Put a parameter set kept in version control into the modem on the first serial port
  z7config.modems.modem_settings:
    serial: /dev/ttyUSB0
    src: /etc/z7config/club.setk330
  register: result

- name: Show what the backup is called
  ansible.builtin.debug:
    var: result.backup_file
'''

RETURN = r'''
changes:
  description: The settings that differed, with the modem's value before and the declared one after.
  returned: always
  type: list
  elements: dict
  sample: [{"setting": "MYcall", "before": "N0CALL", "after": "DL1ABC"}]
not_written:
  description: Rows of I(src) that are never written, with the reason.
  returned: always
  type: list
  elements: dict
  sample: [{"setting": "DAte", "reason": "read-only"}]
stored:
  description: Whether the written settings were stored in the modem (SAP).
  returned: always
  type: bool
backup_file:
  description: The backup of the modem's settings that z7cli made on the station before writing.
  returned: changed and z7cli names its backup
  type: str
  sample: /srv/z7config/settings/backup/KR-330_KR33012345_2.16_20261218-101500.setk330
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.z7config.modems.plugins.module_utils.z7cli import (
    LINK_ARGUMENT_SPEC, LINK_MUTUALLY_EXCLUSIVE, LINK_REQUIRED_BY, Comparison, Z7cli, backup_path, diff_texts,
    rows_document)


def settings_file(module):
    """The file z7cli compares and writes: src, or the dict as a JSON parameter file."""
    if module.params['src'] is not None:
        return module.params['src']
    path = os.path.join(module.tmpdir, 'settings.json')
    with open(path, 'w') as handle:
        handle.write(rows_document(module.params['settings']))
    return path


def main():
    argument_spec = dict(LINK_ARGUMENT_SPEC,
                         src=dict(type='path'),
                         settings=dict(type='dict'),
                         store=dict(type='bool', default=True))
    module = AnsibleModule(argument_spec=argument_spec,
                           mutually_exclusive=LINK_MUTUALLY_EXCLUSIVE + [('src', 'settings')],
                           required_one_of=[('src', 'settings')],
                           required_by=LINK_REQUIRED_BY, supports_check_mode=True)
    z7cli = Z7cli(module)
    path = settings_file(module)

    rc, stdout, stderr = z7cli.run('diff', path, '--json')
    comparison = Comparison.parse(stdout) if rc in (0, 1) else None
    if comparison is None:
        z7cli.fail('diff', rc, stderr)
    changes = comparison.changes()
    not_written = comparison.not_written()
    result = dict(changed=bool(changes), changes=changes, not_written=not_written, stored=False)
    if module.params['settings'] is not None and not_written:
        module.fail_json(msg='settings that cannot be written: %s' % ', '.join(
            '%s (%s)' % (row['setting'], row['reason']) for row in not_written), **result)
    if module._diff:
        result['diff'] = diff_texts(changes)
    if not changes or module.check_mode:
        module.exit_json(**result)

    arguments = [path, '--only-changed'] + (['--store'] if module.params['store'] else [])
    rc, stdout, stderr = z7cli.run('write', *arguments)
    if rc != 0:
        z7cli.fail('write', rc, stderr, changes=changes)
    backup = backup_path(stdout, stderr)
    if backup is not None:
        result['backup_file'] = backup
    result['stored'] = module.params['store']
    module.exit_json(**result)


if __name__ == '__main__':
    main()
