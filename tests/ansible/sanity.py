#!/usr/bin/python3
"""ansible-test sanity on the collection with the machine's Python and
Debian's tools only, nothing downloaded.

ansible-test puts each sanity test into a virtual environment of its own
and installs the tool's pinned version there with pip from the network.
Here each such environment is made with the system's site packages instead
(Debian's pylint, pycodestyle, yamllint, voluptuous, PyYAML, Jinja2) and pip
is never run. The environments go into the HOME this script is given, never
into the user's, so a later ansible-test with the network does not take
them for its own.

Usage: sanity.py ANSIBLE-TEST-ARGUMENTS... (run in the collection's folder)
"""

import sys

# pylint: disable=import-error,protected-access
import ansible_test._internal.commands.sanity as sanity
from ansible_test._internal import main as ansible_test_main

_create_virtual_environment = sanity.create_virtual_environment


def create_with_system_packages(args, python, path, system_site_packages=False, pip=False):
    del system_site_packages
    return _create_virtual_environment(args, python, path, system_site_packages=True, pip=pip)


def no_pip(*_args, **_kwargs):
    pass


sanity.create_virtual_environment = create_with_system_packages
sanity.run_pip = no_pip

if __name__ == '__main__':
    ansible_test_main(sys.argv)
