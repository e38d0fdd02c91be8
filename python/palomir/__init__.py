"""Drive memory through the Palomir adapter, as palomir-cli reaches it.

    import palomir
    with palomir.open(simulate=True) as a:
        print(a.read(0x80000, 16).hex())

See docs/python.md for examples and what the module does not have yet.
"""

from ._palomir import (  # noqa: F401
    Adapter,
    Error,
    FileError,
    InvalidAddress,
    InvalidData,
    InvalidEnd,
    InvalidLength,
    InvalidRange,
    InvalidStart,
    UsbError,
    VerifyFailed,
    open,
)

__all__ = [
    "Adapter",
    "Error",
    "FileError",
    "InvalidAddress",
    "InvalidData",
    "InvalidEnd",
    "InvalidLength",
    "InvalidRange",
    "InvalidStart",
    "UsbError",
    "VerifyFailed",
    "open",
]
