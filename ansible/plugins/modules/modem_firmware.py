#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Z7config developers.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: modem_firmware
short_description: Keep a modem's firmware at an image's version
description:
  - Flashes a firmware image into the modem with C(z7cli flash) when the firmware in the modem's flash is of another
    version than the image.
  - A firmware's version is its date stamp, as the modem's loader reports it for the flash and as the image carries
    it. C(z7cli flash --dry-run) reads the flash's without sending any of the image.
  - The same date is C(ok) and nothing is sent. An image older than the flash's firmware, or a flash whose date is
    unknown, is refused unless I(allow_older=true).
version_added: 0.1.0
author:
  - The Z7config developers (!UNKNOWN)
options:
  src:
    description:
      - The firmware image on the station; its extension is the one of the modem's model (such as C(.kr3)).
    type: path
    required: true
  allow_older:
    description:
      - Also flash an image older than the modem's firmware, or into a flash whose date is unknown.
    type: bool
    default: false
extends_documentation_fragment:
  - z7config.modems.link
attributes:
  check_mode:
    support: full
    description: Reads the flash's date and says whether it would flash; never flashes.
  diff_mode:
    support: full
    description: Shows the date of the firmware in the flash and of the image.
'''

EXAMPLES = r'''
- name: Bring the modem on the network to the station's image
  z7config.modems.modem_firmware:
    host: 192.168.1.50
    src: /srv/firmware/kr330_v217.kr3

- name: Go back to an older firmware on purpose
  z7config.modems.modem_firmware:
    serial: /dev/ttyUSB0
    src: /srv/firmware/kr330_v216.kr3
    allow_older: true
'''

RETURN = r'''
image_date:
  description: The image's date stamp (YYYY-MM-DD).
  returned: always
  type: str
  sample: '2025-03-01'
flash_date:
  description: The date of the firmware that was in the modem's flash before the task (null when unknown).
  returned: always
  type: str
  sample: '2024-01-15'
flashed:
  description: Whether the image was flashed.
  returned: always
  type: bool
'''

import os
import shutil

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.z7config.modems.plugins.module_utils.z7cli import (
    LINK_ARGUMENT_SPEC, LINK_MUTUALLY_EXCLUSIVE, LINK_REQUIRED_BY, Z7cli, flash_dates, flash_decision)


def main():
    argument_spec = dict(LINK_ARGUMENT_SPEC,
                         src=dict(type='path', required=True),
                         allow_older=dict(type='bool', default=False))
    module = AnsibleModule(argument_spec=argument_spec, mutually_exclusive=LINK_MUTUALLY_EXCLUSIVE,
                           required_by=LINK_REQUIRED_BY, supports_check_mode=True)
    z7cli = Z7cli(module)
    image = module.params['src']
    if not os.path.isfile(image):
        module.fail_json(msg='the image %s is not a file' % image)
    # z7cli holds the image it flashes open for itself alone: a copy of its
    # own lets several modems of the station take the same image at once.
    copy = os.path.join(module.tmpdir, os.path.basename(image))
    shutil.copyfile(image, copy)

    rc, stdout, stderr = z7cli.run('flash', copy, '--dry-run', '--json')
    dates = flash_dates(stdout) if rc == 0 else None
    if dates is None:
        z7cli.fail('flash --dry-run', rc, stderr)
    decision = flash_decision(dates)
    result = dict(changed=False, flashed=False, image_date=dates['image_date'], flash_date=dates['flash_date'])
    if decision == 'same':
        module.exit_json(**result)
    if decision == 'older' and not module.params['allow_older']:
        module.fail_json(msg='the image %s is dated %s, the firmware in the modem\'s flash %s: it is not newer; '
                             'allow_older flashes it' % (image, dates['image_date'], dates['flash_date'] or 'unknown'),
                         **result)
    result['changed'] = True
    if module._diff:
        result['diff'] = dict(before='firmware dated %s\n' % (dates['flash_date'] or 'unknown'),
                              after='firmware dated %s\n' % dates['image_date'])
    if module.check_mode:
        module.exit_json(**result)

    rc, stdout, stderr = z7cli.run('flash', copy, '--json', *(['--yes-older'] if decision == 'older' else []))
    if rc != 0:
        z7cli.fail('flash', rc, stderr, flashed=False, image_date=dates['image_date'], flash_date=dates['flash_date'])
    result['flashed'] = True
    module.exit_json(**result)


if __name__ == '__main__':
    main()
