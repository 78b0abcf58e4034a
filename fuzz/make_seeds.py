#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
the inputs the tests use. Run it again after changing a target's input
layout; findings kept as corpus files are not touched."""
import io
import os
import stat
import struct
import warnings
import zipfile

warnings.filterwarnings('ignore', 'Duplicate name')  # two members of one name are a seed

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'corpus')


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode('latin-1')
    with open(os.path.join(folder, 'seed-' + name), 'wb') as f:
        f.write(data)


def answers():
    cases = [
        ('Listen', 'Listen: ON\r\ncmd: \r\ncmd: '), ('Listen', 'Listen: off\r\ncmd: '),
        ('ADECoder Delay', 'ADECoder Delay: 30 sec\r\ncmd: \r\ncmd: '),
        ('FSKAmpl', 'FSKAmpl: 200 mV (peak-to-peak)'), ('MYcall', 'MYcall: >N0CALL<\r\n'),
        ('PACket APRS COmment', 'X: >first<\r\n(second line)\r\ncmd: '),
        ('PACket Baud', 'PACket Baud: STANDARD 1200 baud (AFSK)\r\ncmd: '),
        ('PACket Baud', 'PACket Baud: ROBUST 300 baud'), ('PACket APRS AUTOEvery', 'AUTOEvery: 10 Beacons'),
        ('DISPlay Autodimm', 'Autodimm: 5 minutes'), ('MOde', '\r\ncmd: \r\nCMD: \r\n\r\n'),
        ('PACket Time', 'Time: 10:21:18\r\ncmd: '),
    ]
    for i, (command, answer) in enumerate(cases):
        write('answers', 'value%02d' % i, '\x00' + command + '\x00' + answer)
    records = ['#0:H#1: 2.16 #2:1.07#3:std#5:x#7:5a3c96eetail', '#0:h', '#0:T#0:I', '#0:HX', '#0:I#x:oops#1:9.99',
               '#0:K#1', '#0:H#7:GHIJKLMN']
    for i, record in enumerate(records):
        write('answers', 'ident%02d' % i, '\x81\r\ncmd: ' + record + '\r\ncmd: ')
    write('answers', 'identwhole',
          '\x81cmd: \r\ncmd: \r\ncmd: #0:H#1:2.16#2:1.07#3:std#4:0#7:5A3C96EE\r\ncmd: System information\r\n'
          'Serial number: KR33012345\r\ncmd: Bluetooth passkey: 48151623\r\ncmd: ')


def description():
    with open(os.path.join(HERE, '..', 'src', 'params', 'paradesc.txt'), 'rb') as f:
        table = f.read()
    command = b'PACket APRS'
    write('description', 'builtin', bytes([len(command)]) + command + table)
    small = (b'AUdio COPYGain          ;cfm:40 typ:i min:0 max:16 def:0 uni:\'X * 6 dB\' inf:Audio copy gain.\r\n'
             b'AUdio COpy              ;cfm:40 typ:b def:0 inf:Copy the AUX input.\r\n'
             b'; a comment\r\n\r\nMYcall                  ;cfm:ff typ:s inf:Call sign.\r\n'
             b'ADECoder Delay          ;cfm:40 typ:i min:10 max:300 def:30 uni:s inf:timeout\r\n-EOF-\r\nafter\r\n')
    write('description', 'small', bytes([11]) + b'AUdio COpy ' + small)


def setfile():
    good = b'"ADECoder";"All";"opt";"1"\r\n'
    crafted = [b'"PACket";"MYcall"";"opt";"X"', b'"PA""Cket"";"MY"""";"opt";"X"', b'"a";"b";"c";"x"";y"',
               b'"a";"b";"c";"tab\there\x7f"', b'"a";"b";"c";""', b'"ADECoder"', b'"a";"b";"c";"d";',
               b'"a";"b";"c";""""', b'"a" ;"b";"c";"d"', b'"a";" b";"c";"d"', b'"a";"b";"c";"d\x01"']
    write('setfile', 'good', b'\x00' + good)
    for i, line in enumerate(crafted):
        write('setfile', 'crafted%02d' % i, b'\x00' + good + line + b'\r\n' + good)
    write('setfile', 'quotes', b'\x00"a""""b"";"""";"x";"""""""\r\n"\xef\xbb\xbf";"\xff\xfe";"\xfe\xff";"x"\r\n')
    write('setfile', 'bom', b'\x00\xef\xbb\xbf' + good)
    rows = ['PACket\tDText\topt\t""', 'A""B"\tQ"uote"\to"pt"\t"', '>\tBKchr\topt\ta"b"', 'PACket\tBText\topt\tone\r\ntwo',
            ' ADECoder \tAll\t\t1\t', 'AUdio\tLevel\topt\t\u0142']
    write('setfile', 'table', b'\x01' + '\n'.join(rows[:3]).encode('utf-8'))
    write('setfile', 'tablerefused', b'\x01' + '\n'.join(rows[3:]).encode('utf-8'))


def zip_bytes(members, compression=zipfile.ZIP_STORED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w', compression) as archive:
        for name, data, mode in members:
            info = zipfile.ZipInfo(name, date_time=(2025, 6, 1, 12, 0, 0))
            info.compress_type = compression
            if mode is not None:
                info.external_attr = mode << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def archive():
    pattern = bytes((i * 7 + i // 256) & 0xFF for i in range(3000))
    write('archive', 'plain', zip_bytes([('b.kr3', pattern, None), ('a.kr3', b'second', None), ('notes.txt', b'', None)]))
    write('archive', 'deflated', zip_bytes([('KR330_217.kr3', pattern * 4, None)], zipfile.ZIP_DEFLATED))
    write('archive', 'hostile', zip_bytes([('../evil.kr3', b'x', None), ('/abs.kr3', b'x', None), ('C:evil.kr3', b'x', None),
                                           ('sub\\..\\evil.kr3', b'x', None), ('sub/inner.kr3', b'x', None),
                                           ('sub/', b'', None), ('good.kr3', b'the image', None)]))
    write('archive', 'link', zip_bytes([('link.kr3', b'/etc/passwd', stat.S_IFLNK | 0o777), ('good.kr3', b'x', None)]))
    write('archive', 'ownname', zip_bytes([('entry.zip', b'not me', None), ('same.kr3', b'one', None),
                                           ('same.kr3', b'two', None)]))
    write('archive', 'toolarge', zip_bytes([('big.kr3', bytes(70000), None)], zipfile.ZIP_DEFLATED))
    write('archive', 'many', zip_bytes([('m%d.kr3' % i, b'x', None) for i in range(9)]))
    write('archive', 'noarchive', b'<html>not found</html>')


def flashinfo():
    for name, hexa in [('at29c020', '1FDA00002F58'), ('erased', '01A4FFFFFFFF'), ('zeroday', '1F5B00000000'),
                       ('feb30', '1FD500005E5B'), ('short', '1FDA'), ('unknownmaker', '7700000021A0')]:
        write('flashinfo', name, bytes.fromhex(hexa))
    write('flashinfo', 'sectors', struct.pack('<qi', 262145, 256))


def catalogue():
    write('catalogue', 'lists', b'H\x05http://127.0.0.1:8080/base/\n'
          b'H1:a:b.zip\r\nf1:x:one.zip\nI1:c:d.zip\rH2:1.00:KR330_217.ZIP\r\n\x00H9:e:f.zip\rF2:y:two.ZIP\r\n')
    write('catalogue', 'refused', b'H\x02H1:a:../evil.zip\r\nH1:a:sub/x.zip\r\nH1:a:C:x.zip\r\nH1:a:a\\b.zip\r\n'
          b'H1:a:\x1b[2J.zip\r\nH1:a:\xe2\x80\xaegood.zip\r\nH1:a:.\r\nH1:a:\r\nH1:a:fine.zip\r\n')


def netdetect():
    answer = b'KM6N\x00\x01' + bytes.fromhex('001122AABBCC0102030405060708') + bytes.fromhex('0BB83C') + b'TEST\0\0\0\0\0'
    assert len(answer) == 32
    write('netdetect', 'answer', b'\x00' + answer)
    write('netdetect', 'kr330', b'\x00' + answer[:5] + b'\x02' + answer[6:23] + b'\x1b[2J\xe2\x80\xae' + answer[31:])
    write('netdetect', 'request', b'\x00KM6N\x00\x01')
    write('netdetect', 'junk', b'\x00' + b'x' * 40)
    write('netdetect', 'setting', b'\x01127.0.0.1:1101, 10.0.0.255 192.168.1.2:80')
    write('netdetect', 'settingbad', b'\x01010.0.0.1:0080,1.2.3.4:')


def telnet():
    iac_sb, iac_se = b'\xff\xfa', b'\xff\xf0'
    status = b'\x01NAME\x02' + b'x' * 506
    streams = [b'cmd: \r\nABC', b'a\xff\xffb', b'a\xff\xfd\x01\xff\xfb\x01b',
               b'\xff\xfd\x18' + iac_sb + b'\x18\x01' + iac_se + b'x',
               b'before' + iac_sb + b'\x46' + status + iac_se + b'after',
               b'a' + iac_sb + b'\x27\x01\x00USER' + iac_se + b'b', b'a' + iac_sb + b'\x56' + iac_se + b'plain text',
               b'a' + iac_sb + b'\x55\xfb\xf0plain', b'a' + iac_sb + b'\x46\x01\x41\xff\xfd\x01b',
               iac_sb + b'\x18\x01\xff\xfd\x01b', b'\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01\xff\xfe\x18\xff\xf1\xff\xf9']
    for i, stream in enumerate(streams):
        write('telnet', 'stream%02d' % i, bytes([i * 3 % 7, i & 1]) + stream)


def terminal():
    def text(data, style=4):
        return bytes([style, len(data)]) + data
    write('terminal', 'lines', text(b'line 1\rline 2\r\nAB\x07C\x08\r') + text(b'echo', 3) + bytes([0x80, 10]) + text(b'more\r'))
    write('terminal', 'longrun', bytes([0x60, ord('x'), 255, 0x60, ord('\r'), 60]) + bytes([0x80, 0]) + text(b'tail'))
    write('terminal', 'select', text(b'one\rtwo\rthree\r') + bytes([0xa0, 10, 200]) + text(b'four\r') + bytes([0xc0]) + text(b'\x08\x08'))


def jobs():
    # Operations: the low four bits choose (0 bytes, 4 a token, 7 a flood,
    # 10 time in tenths of seconds, 12 the operator or the link, 13 another job).
    def token(index):
        return bytes([4, index])
    def wait(units):
        return bytes([10, units])
    answered, held, yes, connect = 1, 4, 8, 16
    base = answered | yes | connect
    write('jobs', 'identify', bytes([0, base]) + wait(50))
    write('jobs', 'identifysilent', bytes([0, 0]) + wait(10) + token(11) + wait(40))
    write('jobs', 'read', bytes([1, base]) + wait(200))
    write('jobs', 'write', bytes([2, base]) + wait(200))
    write('jobs', 'log', bytes([3, base]) + wait(15) + bytes([0, 1, 0, 1]) + wait(1) + token(14) + wait(5) + token(14)
          + wait(30))
    write('jobs', 'firmware', bytes([4, base]) + wait(15) + token(7) + wait(10) + token(3) + wait(1)
          + (token(3) + wait(1)) * 8 + wait(50))
    write('jobs', 'aes', bytes([5, base]) + wait(50))
    write('jobs', 'heldquestions', bytes([4, base | held]) + wait(15) + token(8) + wait(20) + bytes([12 | 0x30])
          + wait(50))
    write('jobs', 'dropped', bytes([1, base]) + wait(30) + bytes([12 | 0x40]) + wait(50))
    write('jobs', 'stopped', bytes([3, base]) + wait(30) + bytes([12 | 0x20]) + wait(50))
    write('jobs', 'flood', bytes([1, base]) + wait(30) + bytes([7, 7, 7, 7]) + wait(50))
    write('jobs', 'second', bytes([3, base]) + wait(5) + bytes([13, 0, 13, 1, 13, 2, 13, 3]) + wait(50))


def rowcheck():
    # The first byte chooses the format (0 set file, 1 JSON, 2 CSV, 3 table),
    # the second the model type (8 KR-330, 9 KR-320, 10 KR-310, 6 KVT-M6).
    good = [('ADECoder', 'All', '1'), ('>', 'BKchr', '25'), ('PACket', 'APRS', '2'), ('>', 'MYcall', 'DL1ABC'),
            ('>', 'OFFMessage', ' Bye, 73 '), ('BT', 'PASSKEY', '48151623'), ('PACket', 'APRS SYmbol', 'a13 X'),
            ('PACket', 'Baud', 'r300'), ('PACket', 'MYAlias', ''), ('DISPlay', 'Mode', '2'), ('BT', 'MAC', '00:11')]
    hostile = [('>', 'BKchr', '25\x1bSAP'), ('>', 'MYcall', 'DL1ABC\rUPDATE'), ('PACket', 'APRS COmment', 'a\nb'),
               ('>', 'MYcall', 'DL1\x08\x08'), ('PACket', 'APRS STatus', 'QRV\x00'), ('>', 'MYcall', 'DL1\u010d'),
               ('>', 'MYcall', '\u011bDL1'), ('>', 'OFFMessage', 'bye" SAP "'), ('ADECoder', 'Delay', '301'),
               ('PACket', 'APRS', '3'), ('>', 'OFFMessage', 'x' * 21), ('PACket', 'APR', '1'), ('>', 'XYZzy', '1'),
               ('adecoder', 'delay', '30'), ('ADECoder', 'All', '0')]

    def set_text(rows):
        def field(text):
            return '"' + text.replace('"', '""') + '"'
        return ''.join(';'.join(field(c) for c in (s, c, 'opt', v)) + '\r\n' for s, c, v in rows).encode('latin-1', 'replace')

    def json_text(rows):
        import json
        return json.dumps({'model': 'KR-330', 'parameters': [
            {'submenu': s, 'command': c, 'option': 'opt', 'value': v} for s, c, v in rows]}, indent=2).encode('utf-8')

    def csv_text(rows):
        def field(text):
            return '"' + text.replace('"', '""') + '"' if any(ch in text for ch in ',"\r\n') else text
        return ('submenu,command,option,value\r\n' + ''.join(
            ','.join(field(x) for x in (s, c, 'opt', v)) + '\r\n' for s, c, v in rows)).encode('utf-8')

    def table_text(rows):
        return '\n'.join('\t'.join((s, c, 'opt', v)) for s, c, v in rows).encode('utf-8')

    for fmt, (name, make) in enumerate([('set', set_text), ('json', json_text), ('csv', csv_text), ('table', table_text)]):
        write('rowcheck', name + '-good', bytes([fmt, 8]) + make(good))
        write('rowcheck', name + '-good-kr320', bytes([fmt, 9]) + make(good))
        for i, row in enumerate(hostile):
            write('rowcheck', '%s-hostile%02d' % (name, i), bytes([fmt, 8]) + make(good[:1] + [row] + good[2:4]))


if __name__ == '__main__':
    for make in (answers, description, setfile, archive, flashinfo, catalogue, netdetect, telnet, terminal, jobs, rowcheck):
        make()
