"""Type stubs of the palomir package (the extension module palomir._palomir)."""

import os
from types import TracebackType
from typing import Callable, Iterable, Literal, Optional, Union

_Address = Union[int, str]
_Progress = Callable[[int, int], object]
_BytesLike = Union[bytes, bytearray, memoryview]

class Error(Exception):
    """A refusal or failure: .status its code, .reason the text palomir-cli prints, .line a script line."""

    status: int
    reason: str
    line: Optional[int]

class UsbError(Error):
    """No adapter, or the link failed (150)."""

class FileError(Error):
    """A file that cannot be read or written, memory not saved (151)."""

class InvalidRange(Error):
    """A start, end or length refused (152, 153, 154)."""

class InvalidStart(InvalidRange):
    """Invalid start address (152)."""

class InvalidEnd(InvalidRange):
    """Invalid end address (153)."""

class InvalidLength(InvalidRange):
    """Invalid length (154)."""

class InvalidAddress(Error):
    """Invalid address: a write's or a script line's (157)."""

class InvalidData(Error):
    """Invalid data: a write's value or a script line's (158)."""

class VerifyFailed(Error):
    """The range read back differs from what was written (159)."""

class Adapter:
    """An open link to the adapter or the simulator; a context manager that closes it."""

    @property
    def simulated(self) -> bool: ...
    @property
    def closed(self) -> bool: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Adapter": ...
    def __exit__(
        self,
        exc_type: Optional[type[BaseException]],
        exc: Optional[BaseException],
        tb: Optional[TracebackType],
    ) -> Literal[False]: ...
    def read(self, address: _Address, length: _Address) -> bytes: ...
    def write(self, address: _Address, value: _Address, width: Literal[8, 16] = 8) -> None: ...
    def download(
        self,
        start: _Address,
        *,
        length: Optional[_Address] = None,
        end: Optional[_Address] = None,
        progress: Optional[_Progress] = None,
    ) -> bytes: ...
    def upload(
        self, start: _Address, data: _BytesLike, verify: bool = True, *, progress: Optional[_Progress] = None
    ) -> None: ...
    def verify(
        self, start: _Address, data: _BytesLike, *, progress: Optional[_Progress] = None
    ) -> list[tuple[int, int, int]]: ...
    def script(self, script: Union[str, os.PathLike[str], Iterable[str]]) -> None: ...
    def find(
        self, start: _Address, end: _Address, pattern: str, *, progress: Optional[_Progress] = None
    ) -> list[int]: ...

def open(
    simulate: Union[None, bool, str, os.PathLike[str]] = None,
    trace: Union[None, str, os.PathLike[str]] = None,
    faults: Optional[str] = None,
) -> Adapter:
    """Opens the adapter (or the simulator) and returns an Adapter."""
