"""The module against palomir-cli on the simulator: the same results, refusals and wire traces,
and Ctrl+C stopping a long upload."""

import os
import signal
import subprocess
import sys
import textwrap

import pytest

import palomir
from conftest import cli_differences, cli_read, run_cli


def test_results_equal_cli(tmp_path):
    sim = str(tmp_path / "sim")
    sim_args = [f"--simulate={sim}"]
    progress = []
    with palomir.open(simulate=sim) as a:
        a.write(0x8100, 0x1234, width=16)
        a.upload(0x8200, bytes(range(0x40)))
        rom = a.read(0x80003, 29)
        ram = a.read(0x8100, 0x150)
        dump = a.download(0x80000, length=0x2000, progress=lambda done, total: progress.append((done, total)))
        matches = a.find(0x80000, 0x9FFFF, "?? 3F 46")
        window = a.read(0x8280, 0x60)
        # Two runs that differ, and the preamble's address 0x82B6 given another byte: compared
        # with the preamble's value, so no difference there, but a note.
        reference = bytearray(window)
        for offset in (0x01, 0x02, 0x36, 0x50):
            reference[offset] ^= 0x5A
        with pytest.warns(UserWarning, match="0x82B6"):
            differences = a.verify(0x8280, bytes(reference))

    # The memory was saved on leaving the block: the CLI sees the module's writes.
    assert cli_read(sim_args, 0x80003, 29) == rom
    assert cli_read(sim_args, 0x8100, 0x150) == ram
    assert ram[0x100:0x140] == bytes(range(0x40))

    run = run_cli(*sim_args, "download", "0x80000", "+0x2000", str(tmp_path / "dump.bin"))
    assert run.returncode == 0, run.stderr
    assert (tmp_path / "dump.bin").read_bytes() == dump
    assert progress[-1] == (0x2000, 0x2000) and progress == sorted(progress)

    run = run_cli(*sim_args, "find", "0x80000", "0x9FFFF", "?? 3F 46")
    assert run.returncode == 0, run.stderr
    assert matches == [int(line.split()[0], 16) for line in run.stdout.splitlines()]
    assert matches

    (tmp_path / "ref.bin").write_bytes(bytes(reference))
    run = run_cli(*sim_args, "verify", "0x8280", str(tmp_path / "ref.bin"), "--all")
    assert run.returncode == 10, run.stderr
    assert differences == cli_differences(run.stdout)
    assert [d[0] for d in differences] == [0x8281, 0x8282, 0x82D0]


# (call on the adapter, palomir-cli's arguments ({tmp}: the test's folder), the class, faults)
REFUSALS = [
    (lambda a, t: a.read(0x7000, 16), ["read", "0x7000", "0x10"], palomir.InvalidStart, None),
    (lambda a, t: a.read(-1, 16), ["read", "-0x1", "0x10"], palomir.InvalidStart, None),
    (lambda a, t: a.read(0x9FFF0, 0x20), ["read", "0x9fff0", "0x20"], palomir.InvalidLength, None),
    (lambda a, t: a.download(0x80100, end=0x80000), ["download", "0x80100", "0x80000", "{tmp}/d.bin"],
     palomir.InvalidEnd, None),
    (lambda a, t: a.write(0x80000, 1), ["write", "0x80000", "0x1"], palomir.InvalidAddress, None),
    (lambda a, t: a.write(0xFFFF, 1, width=16), ["write", "0xffff", "0x1", "--16"], palomir.InvalidAddress, None),
    (lambda a, t: a.write(0x8100, 0x12345, width=16), ["write", "0x8100", "0x12345", "--16"],
     palomir.InvalidData, None),
    (lambda a, t: a.upload(0xFFF0, bytes(0x20)), ["upload", "0xfff0", "{tmp}/32.bin"], palomir.InvalidRange, None),
    (lambda a, t: a.verify(0x80000, b""), ["verify", "0x80000", "{tmp}/empty.bin"], palomir.InvalidLength, None),
    (lambda a, t: a.script(["0x8100 0x12", "0x80000 0x1"]), ["script", "{tmp}/bad.txt"],
     palomir.InvalidAddress, None),
    (lambda a, t: a.script(str(t / "missing.txt")), ["script", "{tmp}/missing.txt"], palomir.FileError, None),
    (lambda a, t: a.read(0x80000, 16), ["read", "0x80000", "0x10"], palomir.UsbError, "fail@1"),
    (lambda a, t: a.upload(0x8000, bytes(0x100)), ["upload", "0x8000", "{tmp}/256.bin"], palomir.UsbError, "timeout@3"),
]


@pytest.mark.parametrize("call, cli_args, error_class, faults", REFUSALS)
def test_refusals_raise_as_cli_reports(tmp_path, call, cli_args, error_class, faults):
    (tmp_path / "32.bin").write_bytes(bytes(0x20))
    (tmp_path / "256.bin").write_bytes(bytes(0x100))
    (tmp_path / "empty.bin").write_bytes(b"")
    (tmp_path / "bad.txt").write_text("0x8100 0x12\n0x80000 0x1\n")
    with palomir.open(simulate=True, faults=faults) as a:
        with pytest.raises(error_class) as caught:
            call(a, tmp_path)
    fault_args = ["--sim-faults", faults] if faults else []
    run = run_cli("--simulate", *fault_args, *[arg.format(tmp=tmp_path) for arg in cli_args])
    error = caught.value
    assert isinstance(error, palomir.Error)
    assert str(error) == error.reason == run.stderr.strip()
    # The exit code is the status's: 150 -> 1 ... 159 -> 10.
    assert run.returncode == error.status - 149
    assert error.line == (2 if cli_args[0] == "script" and error.status != 151 else None)


# (the operation through the module, the same through palomir-cli)
TRACED = [
    (lambda a, t: a.read(0x80008, 40), ["read", "0x80008", "0x28"]),
    (lambda a, t: a.write(0x8100, 0x1234, width=16), ["write", "0x8100", "0x1234", "--16"]),
    (lambda a, t: a.download(0x80000, length=0x1800), ["download", "0x80000", "+0x1800", "{tmp}/d.bin"]),
    (lambda a, t: a.upload(0x8200, bytes(range(200))), ["upload", "0x8200", "{tmp}/200.bin", "--verify"]),
    (lambda a, t: a.verify(0x80000, bytes(300)), ["verify", "0x80000", "{tmp}/300.bin", "--all"]),
    (lambda a, t: a.script(["0x8100 0x12", "0x8102 0x3456"]), ["script", "{tmp}/ok.txt"]),
    (lambda a, t: a.find(0x80000, 0x8FFFF, "3F 46"), ["find", "0x80000", "0x8ffff", "3F 46"]),
    (lambda a, t: a.read(0x80000, 16), ["--sim-faults", "short-read@2", "read", "0x80000", "0x10"]),
]


@pytest.mark.parametrize("call, cli_args", TRACED)
def test_trace_is_the_clis(tmp_path, call, cli_args):
    (tmp_path / "200.bin").write_bytes(bytes(range(200)))
    (tmp_path / "300.bin").write_bytes(bytes(300))
    (tmp_path / "ok.txt").write_text("0x8100 0x12\n0x8102 0x3456\n")
    faults = cli_args[1] if cli_args[0] == "--sim-faults" else None
    module_trace, cli_trace = tmp_path / "module.trace", tmp_path / "cli.trace"
    with palomir.open(simulate=True, trace=str(module_trace), faults=faults) as a:
        try:
            call(a, tmp_path)
        except palomir.Error:
            pass  # a fault's failure is traced as the CLI's
    run_cli("--simulate", "--trace", str(cli_trace), *[arg.format(tmp=tmp_path) for arg in cli_args])
    assert module_trace.read_bytes() == cli_trace.read_bytes()
    assert len(module_trace.read_bytes().splitlines()) > 5


def test_progress_callback_error_stops_the_run(monkeypatch):
    monkeypatch.setenv("PALOMIR_SIM_LINK", "fullspeed")  # a read that lasts
    calls = []

    def progress(done, total):
        calls.append(done)
        raise RuntimeError("enough")

    with palomir.open(simulate=True) as a:
        with pytest.raises(RuntimeError, match="enough"):
            a.download(0x80000, length=0x20000, progress=progress)
        assert len(calls) == 1 and calls[0] < 0x20000  # called once, then no more
        # The link goes on: the run was cancelled, not failed.
        assert len(a.read(0x80000, 16)) == 16


def test_ctrl_c_stops_a_long_upload(tmp_path):
    # A child python uploads the whole upper RAM window on the full-speed model (about 15 s
    # whole); it says when the first tenth is written and is sent SIGINT then.
    child = textwrap.dedent(
        """
        import sys, palomir
        with palomir.open(simulate=True) as a:
            before = a.read(0x400000, 0x40000)
            data = bytes((b + 1) & 0xFF for b in before)
            told = []
            def progress(done, total):
                if done > 0 and not told:  # a tenth written
                    told.append(done)
                    print("running", flush=True)
            try:
                a.upload(0x400000, data, progress=progress)
                print("finished")
            except KeyboardInterrupt:
                after = a.read(0x400000, 0x40000)
                print("interrupted", after[0] == data[0], after[-1] == before[-1])
        """
    )
    env = dict(os.environ, PALOMIR_SIM_LINK="fullspeed")
    process = subprocess.Popen([sys.executable, "-c", child], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, env=env)
    assert process.stdout.readline().strip() == "running"
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=120)
    # Stopped with KeyboardInterrupt: the first bytes written, the last not, the link still usable.
    assert out.strip() == "interrupted True True", err
    assert process.returncode == 0
