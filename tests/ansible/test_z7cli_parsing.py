"""The reading of z7cli's answers in the collection's module_utils, on the
texts z7cli gives (its JSON, its messages on standard error)."""

import importlib.util
import json
import os
import unittest

_PATH = os.path.join(os.environ.get('Z7_COLLECTION', os.path.join(os.path.dirname(__file__), '..', '..', 'ansible')),
                     'plugins', 'module_utils', 'z7cli.py')
_SPEC = importlib.util.spec_from_file_location('z7cli', _PATH)
z7cli = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(z7cli)


def diff_json(rows):
    return json.dumps(dict(equal=False, rows=[dict(submenu=s, command=c, modem=m, file=f, default=None, state=st)
                                             for s, c, m, f, st in rows]))


class SettingNames(unittest.TestCase):
    def test_a_name_splits_into_submenu_and_command_and_back(self):
        for key, submenu, command in [('MYcall', '>', 'MYcall'),
                                      ('ADECoder Delay', 'ADECoder', 'Delay'),
                                      ('PACket APRS COmment', 'PACket', 'APRS COmment'),
                                      ('  PACket   APRS  ', 'PACket', 'APRS')]:
            with self.subTest(key=key):
                self.assertEqual(z7cli.split_setting_key(key), (submenu, command))
                self.assertEqual(z7cli.setting_key(submenu, command), ' '.join(key.split()))

    def test_a_dict_becomes_the_json_rows_z7cli_reads(self):
        document = json.loads(z7cli.rows_document({'MYcall': 'DL1ABC', 'Listen': True, 'ANotch': False,
                                                   'ADECoder Delay': 60, 'PACket MYAlias': None}))
        self.assertEqual(document['parameters'], [
            dict(submenu='>', command='MYcall', option='opt', value='DL1ABC'),
            dict(submenu='>', command='Listen', option='opt', value='1'),
            dict(submenu='>', command='ANotch', option='opt', value='0'),
            dict(submenu='ADECoder', command='Delay', option='opt', value='60'),
            dict(submenu='PACket', command='MYAlias', option='opt', value='')])


class Comparison(unittest.TestCase):
    rows = [('>', 'MYcall', 'N0CALL', 'DL1ABC', 'differs'),
            ('>', 'BKchr', '25', '25', 'same'),
            ('>', 'ANotch', '0', None, 'only in the modem'),
            ('>', 'DAte', '18.12.2026', '1.1.2020', 'read-only'),
            ('>', 'TIme', '10:00:00', None, 'read-only'),
            ('>', 'NOSUCH', None, '1', 'read-only'),
            ('PACket', 'APRS COmment', 'Z7korvel modem', 'Club', 'differs'),
            ('DISPlay', 'TYpe', None, '1', 'only in the file'),
            ('BT', 'PASSKEY', '48151623', '11112222', 'differs')]

    def test_only_differing_rows_are_changes_and_a_pass_key_stays_masked(self):
        comparison = z7cli.Comparison.parse(diff_json(self.rows))
        self.assertEqual(comparison.changes(), [
            dict(setting='MYcall', before='N0CALL', after='DL1ABC'),
            dict(setting='PACket APRS COmment', before='Z7korvel modem', after='Club'),
            dict(setting='BT PASSKEY', before='<masked>', after='<masked>')])
        self.assertNotIn('48151623', json.dumps(comparison.changes()))

    def test_rows_of_the_file_that_are_never_written_say_why(self):
        comparison = z7cli.Comparison.parse(diff_json(self.rows))
        self.assertEqual(comparison.not_written(), [
            dict(setting='DAte', reason='read-only'),
            dict(setting='NOSUCH', reason='the modem has no such setting'),
            dict(setting='DISPlay TYpe', reason='the modem did not report it')])

    def test_what_is_not_a_comparison_is_none(self):
        for stdout in ['', 'The modem holds the file\'s settings.\n', '[]', '{"equal": true}',
                       '{"rows": [{"command": 5}]}', '{"rows": ["x"]}']:
            with self.subTest(stdout=stdout):
                self.assertIsNone(z7cli.Comparison.parse(stdout))

    def test_the_diff_shows_old_and_new_per_setting(self):
        changes = [dict(setting='MYcall', before='N0CALL', after='DL1ABC'),
                   dict(setting='ADECoder Delay', before='30', after='60')]
        self.assertEqual(z7cli.diff_texts(changes), dict(before='MYcall: N0CALL\nADECoder Delay: 30\n',
                                                         after='MYcall: DL1ABC\nADECoder Delay: 60\n'))


class Messages(unittest.TestCase):
    stderr = ('z7cli: BAD ARGUMENT message response from modem!\n'
              '    CMD send:\'ADECoder Delay 999\'\n'
              '    CMD answ:\'*** BAD ARGUMENT: 999\'\n'
              '   40% (40 of 99)  44.9 cmd/s  0:01 left\n'
              'z7cli: write failed: BAD ARGUMENT message response from modem!\n'
              '    CMD send:\'ADECoder Delay 999\'\n')

    def test_a_failure_says_the_exit_code_and_the_last_error_line(self):
        self.assertEqual(z7cli.failure_text('write', 1, self.stderr),
                         'z7cli write failed with exit code 1 (refused or answered wrongly): write failed: BAD ARGUMENT '
                         'message response from modem! CMD send:\'ADECoder Delay 999\'')
        self.assertEqual(z7cli.failure_text('identify', 3, 'z7cli: identify: the link could not be opened\n'),
                         'z7cli identify failed with exit code 3 (link error): identify: the link could not be opened')
        self.assertEqual(z7cli.failure_text('identify', -9, ''), 'z7cli identify failed with exit code -9 (ended by a '
                                                                  'signal)')

    def test_keys_never_reach_a_message(self):
        for text in ['z7cli: write failed: CMD send:\'BT PASSKEY 31415926\'\n',
                     'z7cli: CMD answ:\'BT PASSKEY: 31415926\'\n',
                     'z7cli: CMD send:\'AESKEY 00112233445566778899\'\n',
                     'something else entirely: bt passkey=31415926\n']:
            with self.subTest(text=text):
                self.assertNotIn('31415926', z7cli.last_message(text))
                self.assertNotIn('00112233', z7cli.last_message(text))
                self.assertIn('<masked>', z7cli.last_message(text))

    def test_the_backup_is_named_by_the_json_result_or_a_message(self):
        self.assertEqual(z7cli.backup_path('{"backup": "/a/settings/backup/x.setk330"}', ''),
                         '/a/settings/backup/x.setk330')
        self.assertEqual(z7cli.backup_path('', 'z7cli: backup: /a b/settings/backup/y.setk330\n'),
                         '/a b/settings/backup/y.setk330')
        self.assertIsNone(z7cli.backup_path('', 'z7cli: nothing to write: the modem holds the file\'s settings\n'))


class Identity(unittest.TestCase):
    stdout = json.dumps(dict(model='KR-330', letter='H', firmware='2.16', bios='1.07', attribute='std',
                             serial='KR33012345', passkey='48151623', link='127.0.0.1:3000'))

    def test_the_pass_key_only_when_asked(self):
        self.assertNotIn('passkey', z7cli.identity(self.stdout))
        self.assertEqual(z7cli.identity(self.stdout)['serial'], 'KR33012345')
        self.assertEqual(z7cli.identity(self.stdout, with_passkey=True)['passkey'], '48151623')
        self.assertIsNone(z7cli.identity('model KR-330\n'))


class Firmware(unittest.TestCase):
    def test_the_dates_decide(self):
        for image, flash, decision in [('2025-03-01', '2025-03-01', 'same'),
                                       ('2025-03-01', '2024-01-15', 'newer'),
                                       ('2025-03-01', '2025-12-31', 'older'),
                                       ('2025-03-01', None, 'older')]:
            with self.subTest(image=image, flash=flash):
                dates = z7cli.flash_dates(json.dumps(dict(image='x.kr3', image_date=image, flash_date=flash,
                                                          flashed=False)))
                self.assertEqual(z7cli.flash_decision(dates), decision)

    def test_what_is_not_a_flash_result_is_none(self):
        for stdout in ['', 'image_date 2025-03-01\n', '{"flash_date": "2024-01-15"}']:
            with self.subTest(stdout=stdout):
                self.assertIsNone(z7cli.flash_dates(stdout))


if __name__ == '__main__':
    unittest.main()
