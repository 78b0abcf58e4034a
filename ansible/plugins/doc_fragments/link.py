# -*- coding: utf-8 -*-
# Copyright 2026 The Z7config developers.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    # The link to the modem and the program folder, as z7cli takes them.
    DOCUMENTATION = r'''
options:
  host:
    description:
      - The modem on the network (Telnet), by host name or address.
      - Without I(host) and I(serial), the link chosen in the station's C(settings.ini) of I(app_dir) is used, as
        C(z7cli) does.
    type: str
  port:
    description:
      - The modem's Telnet port; C(z7cli) uses 3000 unless given.
    type: int
  serial:
    description:
      - The modem on a serial port of the station, such as C(/dev/ttyUSB0).
    type: str
  baud:
    description:
      - The serial port's speed; C(z7cli) uses 115200 baud unless given.
    type: int
  app_dir:
    description:
      - The station's program folder, which holds C(settings.ini), C(log/) and C(settings/backup/).
      - C(z7cli) chooses it as the window does when not given (C(~/.local/share/Z7config/) for an installed program).
    type: path
  executable:
    description:
      - The C(z7cli) program to run; the one on the C(PATH) of the station when not given.
    type: path
notes:
  - Every module runs C(z7cli) on the station, which must have it (the C(z7config) package).
  - The task fails with C(z7cli)'s exit code and its last error line when C(z7cli) fails; a dead modem fails only the
    task of its own host.
requirements:
  - z7cli on the station
'''
