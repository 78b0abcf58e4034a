#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Z7config developers.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: modem_info
short_description: Identify a modem of the station
description:
  - Identifies the modem with C(z7cli identify) and returns its model, versions, serial number and link, also as the
    fact C(z7_modem).
  - The Bluetooth pass key is returned only with I(passkey=true).
version_added: 0.1.0
author:
  - The Z7config developers (!UNKNOWN)
options:
  passkey:
    description:
      - Also return the modem's Bluetooth pass key.
    type: bool
    default: false
extends_documentation_fragment:
  - z7config.modems.link
attributes:
  check_mode:
    support: full
    description: Identifying changes nothing; it runs in check mode too.
'''

EXAMPLES = r'''
- name: Identify the modem on the station's first serial port
  z7config.modems.modem_info:
    serial: /dev/ttyUSB0
  register: modem

- name: Identify the modem that settings.ini names, with its pass key
  z7config.modems.modem_info:
    app_dir: /srv/z7config
    passkey: true
  no_log: true
'''

RETURN = r'''
modem:
  description: What the modem says of itself.
  returned: success
  type: dict
  contains:
    model:
      description: The model's name.
      type: str
      sample: KR-330
    letter:
      description: The model's letter.
      type: str
      sample: H
    firmware:
      description: The firmware's version.
      type: str
      sample: '2.16'
    bios:
      description: The BIOS's version.
      type: str
      sample: '1.07'
    attribute:
      description: The firmware's attribute.
      type: str
      sample: std
    serial:
      description: The serial number.
      type: str
      sample: KR33012345
    passkey:
      description: The Bluetooth pass key, only with I(passkey=true).
      type: str
      sample: '48151623'
    link:
      description: The link z7cli used.
      type: str
      sample: 192.168.1.50:3000
ansible_facts:
  description: The same as I(modem), as the fact C(z7_modem).
  returned: success
  type: dict
  contains:
    z7_modem:
      description: The modem's identity.
      type: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.z7config.modems.plugins.module_utils.z7cli import (
    LINK_ARGUMENT_SPEC, LINK_MUTUALLY_EXCLUSIVE, LINK_REQUIRED_BY, Z7cli, identity)


def main():
    argument_spec = dict(LINK_ARGUMENT_SPEC, passkey=dict(type='bool', default=False))
    module = AnsibleModule(argument_spec=argument_spec, mutually_exclusive=LINK_MUTUALLY_EXCLUSIVE,
                           required_by=LINK_REQUIRED_BY, supports_check_mode=True)
    z7cli = Z7cli(module)
    rc, stdout, stderr = z7cli.run('identify', '--json')
    if rc != 0:
        z7cli.fail('identify', rc, stderr)
    modem = identity(stdout, with_passkey=module.params['passkey'])
    if modem is None:
        module.fail_json(msg='z7cli identify gave no identity: %r' % stdout[:200])
    module.exit_json(changed=False, modem=modem, ansible_facts=dict(z7_modem=modem))


if __name__ == '__main__':
    main()
