"""The collection from its built archive, end to end: playbooks over eight
simulated modems on 127.0.0.1 (one z7modemsim each, a host each, local
connection), judged by Ansible's results and by what the modems' transcripts
say they received.

Environment: Z7CLI and Z7MODEMSIM (the programs), Z7_COLLECTION (the
collection's source folder), Z7_WORK (a folder for this run)."""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PLAYBOOKS = os.path.join(HERE, 'playbooks')
MODEMS = 8
# Six settings of every kind the modem has: texts, numbers, a switch, a choice.
# The other tests set none of them.
SETTINGS = {'MYcall': 'DL1ABC', 'PACket APRS COmment': 'Club network', 'ADECoder Delay': '60',
            'BKchr': '9', 'Listen': '1', 'MYLevel': '2'}


def free_port():
    """A port on 127.0.0.1 that nothing listens on."""
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def firmware_image(path, year, month, day, size=3000):
    """An image of the simulated KR-330 with its date stamp in bytes 12-15."""
    word = day | month << 5 | (year - 1980) << 9
    body = bytes((i * 13) & 0xFF for i in range(size - 16))
    with open(path, 'wb') as handle:
        handle.write(b'Z7FWKR-330  ' + bytes([0, 0, word & 0xFF, word >> 8]) + body)
    return path


class SimulatedModem(object):
    """One z7modemsim on a free port, writing the transcript of what it received."""

    def __init__(self, work, name):
        self.transcript = os.path.join(work, name + '.received')
        self.process = subprocess.Popen(
            [os.environ['Z7MODEMSIM'], '--port', '0', '--udp-port', '-1', '--transcript', self.transcript],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        first = self.process.stdout.readline().split()
        if first[:2] != ['telnet', '127.0.0.1']:
            raise RuntimeError('z7modemsim did not start: %r' % first)
        self.port = int(first[2])
        self.mark()

    def mark(self):
        """From here on, received() counts."""
        self._seen = len(self.lines())

    def lines(self):
        if not os.path.exists(self.transcript):
            return []
        with open(self.transcript) as handle:
            return handle.read().splitlines()

    def received(self):
        """The command lines received since the last mark."""
        return self.lines()[self._seen:]

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.process.stdout.close()


def settings_sent(lines):
    """The lines that set one of SETTINGS (its command, a blank and a value) or store (SAP)."""
    commands = [key.lower() + ' ' for key in SETTINGS]
    return [line for line in lines if line.upper() == 'SAP' or any(line.lower().startswith(c) for c in commands)]


class Playbooks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='playbooks.', dir=os.environ.get('Z7_WORK'))
        cls.collections = os.path.join(cls.work, 'collections')
        cls.install_collection()
        cls.modems = {}
        try:
            for n in range(1, MODEMS + 1):
                cls.modems['modem%d' % n] = SimulatedModem(cls.work, 'modem%d' % n)
        except Exception:
            cls.tearDownClass()
            raise
        cls.inventory = cls.write_inventory('inventory.json', {})

    @classmethod
    def tearDownClass(cls):
        for modem in cls.modems.values():
            modem.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def install_collection(cls):
        """ansible-galaxy builds the archive and installs it where the playbooks find it."""
        subprocess.run(['ansible-galaxy', 'collection', 'build', '--output-path', cls.work,
                        os.environ['Z7_COLLECTION']], check=True, capture_output=True, env=cls.environment())
        archive = os.path.join(cls.work, 'z7config-modems-0.1.0.tar.gz')
        subprocess.run(['ansible-galaxy', 'collection', 'install', '--offline', '-p', cls.collections, archive],
                       check=True, capture_output=True, env=cls.environment())

    @classmethod
    def environment(cls):
        env = dict(os.environ)
        env.update(ANSIBLE_COLLECTIONS_PATH=cls.collections, ANSIBLE_STDOUT_CALLBACK='results_json',
                   ANSIBLE_CALLBACK_PLUGINS=os.path.join(HERE, 'callback'), ANSIBLE_FORKS='8',
                   ANSIBLE_NOCOLOR='1', ANSIBLE_RETRY_FILES_ENABLED='0', ANSIBLE_LOCAL_TEMP=cls.work + '/tmp',
                   ANSIBLE_REMOTE_TEMP=cls.work + '/tmp', ANSIBLE_HOME=cls.work + '/home',
                   ANSIBLE_PYTHON_INTERPRETER=sys.executable)
        env.pop('ANSIBLE_CONFIG', None)
        return env

    @classmethod
    def write_inventory(cls, name, ports):
        """Every modem a host of its own on the local connection; `ports` overrides some hosts' ports."""
        hosts = {}
        for host, modem in cls.modems.items():
            app_dir = os.path.join(cls.work, 'stations', host)
            os.makedirs(app_dir, exist_ok=True)
            hosts[host] = dict(ansible_connection='local', z7_app_dir=app_dir,
                               z7_link=dict(host='127.0.0.1', port=ports.get(host, modem.port), app_dir=app_dir,
                                            executable=os.environ['Z7CLI']))
        path = os.path.join(cls.work, name)
        with open(path, 'w') as handle:
            json.dump(dict(modems=dict(hosts=hosts)), handle)
        return path

    def play(self, playbook, *options, extra=None, inventory=None):
        """Runs a playbook: Ansible's JSON result (the callback's)."""
        for modem in self.modems.values():
            modem.mark()
        argv = ['ansible-playbook', '-i', inventory or self.inventory, os.path.join(PLAYBOOKS, playbook)]
        argv += list(options) + ['-e', json.dumps(extra or {})]
        started = time.monotonic()
        done = subprocess.run(argv, capture_output=True, text=True, env=self.environment(), timeout=300)
        sys.stderr.write('%.1f s: %s\n' % (time.monotonic() - started, ' '.join(argv[3:-2])))
        try:
            return json.loads(done.stdout)
        except ValueError:
            self.fail('ansible-playbook gave no JSON (exit %d): %s %s' % (done.returncode, done.stdout[-2000:],
                                                                           done.stderr[-2000:]))

    @staticmethod
    def results(output, task=0):
        return output['plays'][0]['tasks'][task]['hosts']

    def assert_all_ok(self, output, changed):
        for host, stats in output['stats'].items():
            self.assertEqual((stats['failures'], stats['unreachable']), (0, 0), '%s: %s' % (host, output))
            self.assertEqual(stats['changed'] > 0, changed, host)

    def test_settings_written_once_then_ok_and_check_mode_sends_nothing(self):
        first = self.play('settings.yml', '--diff', extra=dict(z7_settings=SETTINGS))
        self.assert_all_ok(first, changed=True)
        for host, result in self.results(first).items():
            self.assertEqual(sorted(c['setting'] for c in result['changes']), sorted(SETTINGS), host)
            self.assertTrue(result['stored'])
            # Each changed setting's old and new value.
            self.assertIn('MYcall: N0CALL\n', result['diff']['before'])
            self.assertIn('MYcall: DL1ABC\n', result['diff']['after'])
            self.assertIn('ADECoder Delay: 30\n', result['diff']['before'])
            self.assertIn('ADECoder Delay: 60\n', result['diff']['after'])
            sent = settings_sent(self.modems[host].received())
            self.assertEqual(len(sent), len(SETTINGS) + 1, '%s: %s' % (host, sent))
            self.assertEqual(sent[-1], 'SAP')

        second = self.play('settings.yml', extra=dict(z7_settings=SETTINGS))
        self.assert_all_ok(second, changed=False)
        for host, modem in self.modems.items():
            self.assertEqual(self.results(second)[host]['changes'], [], host)
            self.assertEqual(settings_sent(modem.received()), [], host)
            self.assertTrue(modem.received(), '%s was not asked at all' % host)

        other = dict(SETTINGS, MYcall='DL2XYZ', BKchr='10')
        check = self.play('settings.yml', '--check', extra=dict(z7_settings=other))
        self.assert_all_ok(check, changed=True)
        for host, modem in self.modems.items():
            self.assertEqual(self.results(check)[host]['changes'],
                             [dict(setting='BKchr', before='9', after='10'),
                              dict(setting='MYcall', before='DL1ABC', after='DL2XYZ')], host)
            self.assertEqual(settings_sent(modem.received()), [], host)

    def test_a_dead_modem_fails_only_its_own_host(self):
        inventory = self.write_inventory('dead.json', {'modem5': free_port()})
        output = self.play('settings.yml', extra=dict(z7_settings={'ANotch': '1'}), inventory=inventory)
        for host, stats in output['stats'].items():
            self.assertEqual(stats['failures'], 1 if host == 'modem5' else 0, host)
        failed = self.results(output)['modem5']
        self.assertEqual(failed['rc'], 3)
        self.assertIn('exit code 3 (link error)', failed['msg'])
        self.assertIn('the link could not be opened', failed['msg'])

    def test_a_setting_the_modem_does_not_have_fails_before_anything_is_written(self):
        output = self.play('settings.yml', extra=dict(z7_settings={'TXDelay': '8', 'NOSUCH': '1'}))
        for host, result in self.results(output).items():
            self.assertTrue(result.get('failed'), host)
            self.assertIn('NOSUCH (the modem has no such setting)', result['msg'])
            self.assertFalse([line for line in self.modems[host].received() if line.startswith('TXDelay ')], host)

    def test_a_set_file_with_a_bad_row_fails_with_z7clis_message(self):
        bad = os.path.join(self.work, 'bad.json')
        with open(bad, 'w') as handle:
            json.dump(dict(parameters=[dict(submenu='>', command='CSDelay', value='6'),
                                       dict(submenu='>', command='TXDelay', value='99999')]), handle)
        inventory = self.write_inventory('one.json', {})
        output = self.play('settings.yml', '--limit', 'modem1', extra=dict(z7_src=bad), inventory=inventory)
        result = self.results(output)['modem1']
        self.assertTrue(result.get('failed'))
        self.assertEqual(result['rc'], 1, result['msg'])
        self.assertIn('exit code 1', result['msg'])
        self.assertIn('line 1 (TXDelay): 99999 is outside the range', result['msg'])
        self.assertEqual([line for line in self.modems['modem1'].received() if ' ' in line and line.split()[0] in
                          ('CSDelay', 'TXDelay', 'SAP')], [])

    def test_firmware_flashed_once_then_ok_and_an_older_image_refused(self):
        inventory = self.write_inventory('firmware.json', {})
        newer = firmware_image(os.path.join(self.work, 'newer.kr3'), 2025, 3, 1)
        older = firmware_image(os.path.join(self.work, 'older.kr3'), 2023, 1, 1)
        limit = ('--limit', 'modem2,modem3')

        check = self.play('firmware.yml', '--check', *limit, extra=dict(z7_image=newer), inventory=inventory)
        self.assert_all_ok(check, changed=True)
        for host, result in self.results(check).items():
            self.assertFalse(result['flashed'], host)
            # The dry run's start of the loader, and no other.
            self.assertEqual(self.modems[host].received().count('UPDATE'), 1, host)

        first = self.play('firmware.yml', *limit, extra=dict(z7_image=newer), inventory=inventory)
        self.assert_all_ok(first, changed=True)
        for host, result in self.results(first).items():
            self.assertEqual((result['flashed'], result['image_date'], result['flash_date']),
                             (True, '2025-03-01', '2024-01-15'), host)
            self.assertEqual(self.modems[host].received().count('UPDATE'), 2, host)

        second = self.play('firmware.yml', *limit, extra=dict(z7_image=newer), inventory=inventory)
        self.assert_all_ok(second, changed=False)
        for host, result in self.results(second).items():
            self.assertEqual((result['flashed'], result['flash_date']), (False, '2025-03-01'), host)
            self.assertEqual(self.modems[host].received().count('UPDATE'), 1, host)

        refused = self.play('firmware.yml', *limit, extra=dict(z7_image=older), inventory=inventory)
        for host, result in self.results(refused).items():
            self.assertTrue(result.get('failed'), host)
            self.assertIn('allow_older', result['msg'])
            self.assertFalse(result['flashed'])

    def test_info_and_the_log_fetched_to_the_controller(self):
        fetched = os.path.join(self.work, 'fetched')
        extra = dict(z7_fetched=fetched)
        first = self.play('info_and_log.yml', '--limit', 'modem4,modem6', extra=extra)
        self.assert_all_ok(first, changed=True)
        for host, result in self.results(first, 0).items():
            self.assertEqual(result['modem']['model'], 'KR-330')
            self.assertEqual(result['ansible_facts']['z7_modem']['serial'], 'KR33012345')
            self.assertNotIn('passkey', result['modem'])
        for host, result in self.results(first, 1).items():
            self.assertTrue(result['changed'], host)
            with open(os.path.join(fetched, host, result['dest'].lstrip('/')), 'rb') as handle:
                log = handle.read()
            self.assertTrue(log.startswith(b'2026-12-16 10:01 link check ok\r\n'), log[:60])
            self.assertEqual(len(log), result['size'])

        again = self.play('info_and_log.yml', '--limit', 'modem4', extra=dict(extra, z7_passkey=True))
        self.assert_all_ok(again, changed=False)
        self.assertEqual(self.results(again, 0)['modem4']['modem']['passkey'], '48151623')


if __name__ == '__main__':
    unittest.main()
