"""Shared helpers: palomir-cli run on the same simulated memory as the module."""

import os
import subprocess

import pytest

CLI = os.environ.get("PALOMIR_CLI", "palomir-cli")


@pytest.fixture(autouse=True)
def clean_environment(monkeypatch):
    """Neither the module nor the CLI picks up the caller's simulator, trace or faults."""
    for name in list(os.environ):
        if name.startswith("PALOMIR_") and name != "PALOMIR_CLI":
            monkeypatch.delenv(name)


def run_cli(*args):
    """palomir-cli --quiet ARGS: its exit code, stdout and stderr."""
    return subprocess.run([CLI, "--quiet", *args], capture_output=True, text=True, timeout=120)


def cli_read(sim_args, address, length):
    """The bytes palomir-cli read prints for the range (its lines cut to it)."""
    run = run_cli(*sim_args, "read", hex(address), hex(length))
    assert run.returncode == 0, run.stderr
    data = {}
    for line in run.stdout.splitlines():
        words = line.split()
        line_at = int(words[0], 16)
        hex_bytes = [w for w in words[1:] if w != "-"][:16]
        for i, word in enumerate(hex_bytes):
            data[line_at + i] = int(word, 16)
    return bytes(data[address + i] for i in range(length))


def cli_differences(run_stdout):
    """verify --all's run lines expanded to (address, drive, file) per byte."""
    result = []
    for line in run_stdout.splitlines():
        words = line.split()
        if not words or not words[0].startswith("0x"):
            continue
        at, count = int(words[0], 16), int(words[1][1:])
        drive = words[3 : 3 + count]
        file = words[4 + count : 4 + 2 * count]
        assert "…" not in drive + file, "keep the test's runs at most 16 bytes"
        result += [(at + i, int(drive[i], 16), int(file[i], 16)) for i in range(count)]
    return result
