#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Z7config developers.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: modem_log
short_description: Fetch a modem's log to a file on the station
description:
  - Downloads the modem's log with C(z7cli log) into I(dest) on the station.
  - Reports C(changed) when I(dest) did not hold the same log before; a log that did not come whole fails the task
    and leaves I(dest) as it was.
  - The result names the file in I(dest), so a C(ansible.builtin.fetch) task can bring it to the controller.
version_added: 0.1.0
author:
  - The Z7config developers (!UNKNOWN)
options:
  dest:
    description:
      - The file on the station that receives the log. Its folder must exist.
    type: path
    required: true
extends_documentation_fragment:
  - z7config.modems.link
attributes:
  check_mode:
    support: full
    description: Downloads the log and says whether I(dest) would change; leaves I(dest) as it is.
'''

EXAMPLES = r'''
- name: Download the log of the modem on the network
  z7config.modems.modem_log:
    host: 192.168.1.50
    dest: /var/tmp/modem.log
  register: log

- name: Bring it to the controller, one file per station
  ansible.builtin.fetch:
    src: "{{ log.dest }}"
    dest: logs/
'''

RETURN = r'''
dest:
  description: The file on the station that holds the log (the I(src) of a following fetch).
  returned: success
  type: str
  sample: /var/tmp/modem.log
size:
  description: The log's size in bytes.
  returned: success
  type: int
  sample: 3172
checksum:
  description: The SHA-1 of the log.
  returned: success
  type: str
  sample: 7c211433f02071597741e6ff5a8ea34789abbf43
'''

import os
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.z7config.modems.plugins.module_utils.z7cli import (
    LINK_ARGUMENT_SPEC, LINK_MUTUALLY_EXCLUSIVE, LINK_REQUIRED_BY, Z7cli)


def main():
    argument_spec = dict(LINK_ARGUMENT_SPEC, dest=dict(type='path', required=True))
    module = AnsibleModule(argument_spec=argument_spec, mutually_exclusive=LINK_MUTUALLY_EXCLUSIVE,
                           required_by=LINK_REQUIRED_BY, supports_check_mode=True)
    z7cli = Z7cli(module)
    dest = module.params['dest']
    folder = os.path.dirname(os.path.abspath(dest))
    if not os.path.isdir(folder):
        module.fail_json(msg='the folder of dest %s does not exist' % dest)

    # Beside dest, so that taking it in is a rename within one file system.
    handle, download = tempfile.mkstemp(prefix='.modem_log.', dir=module.tmpdir if module.check_mode else folder)
    os.close(handle)
    try:
        rc, stdout, stderr = z7cli.run('log', '--out', download)
        if rc != 0:
            z7cli.fail('log', rc, stderr, dest=dest)
        checksum = module.sha1(download)
        result = dict(dest=dest, size=os.path.getsize(download), checksum=checksum,
                      changed=not os.path.exists(dest) or module.sha1(dest) != checksum)
        if result['changed'] and not module.check_mode:
            module.atomic_move(download, dest)
        module.exit_json(**result)
    finally:
        if os.path.exists(download):
            os.remove(download)


if __name__ == '__main__':
    main()
