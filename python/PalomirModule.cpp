// The extension module behind the Python package `palomir`: Python's face on CAdapterSession.
// The GIL is released while the adapter works; the calling thread polls the run, and there
// Ctrl+C (a pending KeyboardInterrupt) and the progress callback are handled.

// Python's headers before Qt's: Qt defines "slots", which Python's use as a name.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "link/TransportFactory.h"
#include "platform/StatusCodes.h"
#include "python/AdapterSession.h"
#include "python/SessionError.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace py = pybind11;

namespace {

// The exception classes, by status code; palomir.Error for any other.
struct SErrorClasses
{
    // Raw pointers, so that destroying this global at exit touches no reference counts after the
    // interpreter is gone. The references are kept for the life of the process.
    PyObject* pBase = nullptr;
    std::map<unsigned, PyObject*> byStatus;
};
SErrorClasses g_errors;  // set once at import, like any module's exception types

// Creates palomir.<name> and publishes it in the module. add_object takes a reference of its own,
// so the one returned here stays with the caller.
PyObject* NewErrorClass(py::module_& m, const char* pszName, PyObject* pBase, const char* pszDoc)
{
    const std::string strQualified = std::string("palomir.") + pszName;
    PyObject* pClass = PyErr_NewExceptionWithDoc(strQualified.c_str(), pszDoc, pBase, nullptr);
    // A null result means that Python has already set an error; error_already_set picks it up and
    // carries it out.
    if (pClass == nullptr)
        throw py::error_already_set();
    m.add_object(pszName, py::handle(pClass));
    return pClass;
}

// Builds the Python exception by hand so that it can carry attributes besides its message. Must be
// called with the GIL held, as it is from the exception translator.
void RaiseSessionError(const CSessionError& error)
{
    const auto it = g_errors.byStatus.find(error.Status());
    // Codes without a class of their own, such as 155 and 156, are raised as the base class.
    PyObject* pClass = it != g_errors.byStatus.end() ? it->second : g_errors.pBase;
    // The call returns a new reference, which exc takes over; it is null when the exception could
    // not be built.
    py::object exc = py::reinterpret_steal<py::object>(PyObject_CallFunction(pClass, "s", error.what()));
    if (!exc)
        return;  // the call's own error stands
    exc.attr("status") = error.Status();
    exc.attr("reason") = py::str(error.what());
    exc.attr("line") = error.ScriptLine() != 0 ? py::object(py::int_(error.ScriptLine())) : py::object(py::none());
    PyErr_SetObject(pClass, exc.ptr());
}

// An address, length, end or value as the command line's text: an int as hex ("0x80000",
// "-0x1"), a str as typed ("+0x100"). The core's checks then refuse what they refuse.
QString ArgText(const py::handle& arg, const char* pszWhat)
{
    // bool is tested first because it is a subclass of int in Python: True would otherwise pass as
    // the address "0x1".
    if (py::isinstance<py::bool_>(arg) || !(py::isinstance<py::int_>(arg) || py::isinstance<py::str>(arg)))
        throw py::type_error(std::string(pszWhat) + " must be an int or a str");
    if (py::isinstance<py::str>(arg))
        return QString::fromStdString(arg.cast<std::string>());
    // Python's own hex is used, so an int of any size or sign is converted without overflow:
    // 524288 gives "0x80000". One too large is then left to the range checks.
    return QString::fromStdString(py::str(py::module_::import("builtins").attr("hex")(arg)).cast<std::string>());
}

ByteVector DataBytes(const py::handle& data)
{
    if (py::isinstance<py::str>(data))
        throw py::type_error("data must be bytes-like, not str");
    // Goes through a bytes object, so a bytearray or memoryview is accepted as well. The result is
    // a copy, which a worker can use without the GIL while Python code changes the original.
    const std::string str = py::bytes(py::module_::import("builtins").attr("bytes")(data)).cast<std::string>();
    return ByteVector(str.begin(), str.end());
}

// Polled on the calling thread with the GIL released: takes it for a moment to run pending
// signal handlers (Ctrl+C) and the progress callback. The first Python error stops the run
// and is kept set until the call returns.
class CPythonWatch : public IRunWatch
{
public:
    // The watch holds a Python object, so it must be created and destroyed with the GIL held; only
    // Poll is called without it. A progress of None means no callback.
    explicit CPythonWatch(py::object progress, bool bCheckSignals = true)
        : m_progress(std::move(progress)), m_bCheckSignals(bCheckSignals)
    {
    }

    bool Poll(std::uint64_t nDone, std::uint64_t nTotal) override
    {
        // Once an error is set no more Python code may run over it, so further polls answer false
        // without taking the GIL.
        if (m_bFailed)
            return false;
        py::gil_scoped_acquire gil;
        // A nonzero result means that a signal handler raised, for example KeyboardInterrupt, and
        // the error is now set. Python runs handlers in its main thread only, so a run started
        // from another thread sees none here.
        if (m_bCheckSignals && PyErr_CheckSignals() != 0) {
            m_bFailed = true;
            return false;
        }
        // Polls come far more often than progress does, so the callback is made only when the
        // count has moved: four polls at 4096 bytes give one call.
        if (!m_progress.is_none() && nDone != m_nLastDone) {
            m_nLastDone = nDone;
            try {
                m_progress(nDone, nTotal);
            } catch (py::error_already_set& error) {
                // Puts the caught error back as the thread's current one. It stays there while the
                // GIL is released again, and WithoutGil finds it after the run.
                error.restore();
                m_bFailed = true;
                return false;
            }
        }
        return true;
    }

    // After the run, with the GIL: the whole range done, told once.
    void Finish(std::uint64_t nTotal)
    {
        // Skipped when a poll has already told the full count: with 900 of 1000 told last it calls
        // (1000, 1000), with 1000 told last it does nothing. An exception from the callback leaves
        // directly, since the GIL is held here.
        if (!m_progress.is_none() && !m_bFailed && nTotal != m_nLastDone)
            m_progress(nTotal, nTotal);
    }

private:
    py::object m_progress;
    bool m_bCheckSignals;
    bool m_bFailed = false;
    // All bits set, a count no real run reaches, so the first poll is reported even when it stands
    // at 0 bytes.
    std::uint64_t m_nLastDone = ~std::uint64_t(0);
};

// Runs an operation without the GIL. A Python error set meanwhile (KeyboardInterrupt, the
// callback's) is raised in place of whatever the operation ended with.
template <typename Fn>
auto WithoutGil(Fn&& fn) -> decltype(fn())
{
    // The operation's exception is parked here, because it may only be passed on once the GIL is
    // held again.
    std::exception_ptr pError;
    // An optional cannot hold void, so an int stands in for operations without a result and is
    // never filled.
    std::optional<std::conditional_t<std::is_void_v<decltype(fn())>, int, decltype(fn())>> result;
    {
        // From here to the end of the block fn must not touch a Python object, which is why
        // callers convert their arguments first. The block's end takes the GIL back, and the error
        // check below depends on that.
        py::gil_scoped_release release;
        try {
            if constexpr (std::is_void_v<decltype(fn())>)
                fn();
            else
                result.emplace(fn());
        } catch (...) {
            pError = std::current_exception();
        }
    }
    // Tested before pError: a Ctrl+C stops the run, which then ends in CRunStopped, and the user
    // should see the KeyboardInterrupt. It applies to an operation that succeeded as well.
    if (PyErr_Occurred() != nullptr)
        throw py::error_already_set();
    if (pError)
        std::rethrow_exception(pError);
    // Reached only when fn ended without an exception, so the result is filled.
    if constexpr (!std::is_void_v<decltype(fn())>)
        return std::move(*result);
}

py::bytes AsBytes(const ByteVector& bytes)
{
    // Copies the bytes into a new Python object with an explicit length, so zero bytes inside are
    // kept. Needs the GIL.
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class CPyAdapter
{
public:
    explicit CPyAdapter(const STransportOptions& options)
    {
        // Connecting can take a while, so other Python threads run meanwhile. If it throws, no
        // adapter object comes into being.
        WithoutGil([&] { m_pSession = std::make_unique<CAdapterSession>(options); });
    }

    CAdapterSession& Session()
    {
        // Gives a Python ValueError for the usual case. A close from another thread can still slip
        // in after this test; Begin looks again under the session's lock.
        if (!m_pSession || m_pSession->IsClosed())
            throw py::value_error("the adapter is closed");
        return *m_pSession;
    }
    bool IsSimulated() const { return m_pSession && m_pSession->IsSimulated(); }
    bool IsClosed() const { return !m_pSession || m_pSession->IsClosed(); }
    void Close()
    {
        // Close may have to wait for an operation in another thread, and that one takes the GIL to
        // poll. Waiting here with the GIL held would block both for good.
        if (m_pSession)
            WithoutGil([&] { m_pSession->Close(); });
    }
    // A note of the last operation becomes a warning, as the command line prints it.
    void WarnNotes()
    {
        for (const QString& strNote : Session().Notes()) {
            // A nonzero result means that the user's warning filter turned the warning into an
            // exception, which is then raised. Stack level 2 places the warning one frame above
            // the Python code that called in.
            if (PyErr_WarnEx(PyExc_UserWarning, strNote.toUtf8().constData(), 2) != 0)
                throw py::error_already_set();
        }
    }

private:
    // Sole owner. An adapter dropped without close still releases its link through the session's
    // destructor, but a failed save goes unreported then.
    std::unique_ptr<CAdapterSession> m_pSession;
};

STransportOptions OpenOptions(const py::object& simulate, const py::object& trace, const py::object& faults)
{
    // The environment first, as palomir-cli takes it; the arguments win.
    STransportOptions options = TransportOptionsFromEnvironment();
    // None matches no branch and so keeps the environment's choice. A bool also clears a folder
    // taken from the environment, so True means the built-in memory even when the environment
    // names a folder.
    if (py::isinstance<py::bool_>(simulate)) {
        options.bSimulate = simulate.cast<bool>();
        options.strSimDir.clear();
    } else if (py::isinstance<py::str>(simulate) || py::hasattr(simulate, "__fspath__")) {
        // os.fspath returns a str as it is and asks a path object for its text, so both forms end
        // in the same string.
        const std::string strDir = py::str(py::module_::import("os").attr("fspath")(simulate)).cast<std::string>();
        // An empty folder is how the options say "built-in memory", as the branch above sets it,
        // so an empty path is refused and not silently taken for that.
        if (strDir.empty())
            throw py::value_error("simulate needs a folder, True or False");
        options.bSimulate = true;
        options.strSimDir = QString::fromStdString(strDir);
    } else if (!simulate.is_none()) {
        throw py::type_error("simulate must be a bool, a folder or None");
    }
    if (!trace.is_none())
        options.strTracePath = QString::fromStdString(py::str(py::module_::import("os").attr("fspath")(trace)).cast<std::string>());
    // Comes after simulate has been settled, because whether faults are allowed depends on the
    // final choice, the environment's included.
    if (!faults.is_none()) {
        QString strError;
        if (!SetSimFaultsOption(options, QString::fromStdString(faults.cast<std::string>()), strError))
            throw py::value_error("faults: " + strError.toStdString());
        if (!options.bSimulate)
            throw py::value_error("faults need the simulated adapter (simulate=True or PALOMIR_SIMULATOR)");
    }
    return options;
}

} // namespace

PYBIND11_MODULE(_palomir, m)
{
    m.doc() = "Drive memory through the Palomir adapter: read, write, download, upload, verify, "
              "scripts and find, as palomir-cli does them.";

    // The base classes come first: the derived ones below need their pointers when they are
    // created.
    g_errors.pBase = NewErrorClass(m, "Error", PyExc_Exception,
                                   "A refusal or failure. .status is the status code (150 to 159), .reason the full "
                                   "text palomir-cli prints for it (also str(error)), .line the script line or None.");
    // Has no status of its own and is not entered in the map; it exists so that one except clause
    // can catch 152, 153 and 154 together.
    PyObject* pRange = NewErrorClass(m, "InvalidRange", g_errors.pBase,
                                     "A start, end or length refused (152, 153, 154).");
    // The base pointers are copied as the table is built, so g_errors.pBase and pRange must be set
    // by now. A code left out of this table still raises, as the plain Error.
    const struct
    {
        unsigned nStatus;
        const char* pszName;
        PyObject* pBase;
        const char* pszDoc;
    } classes[] = {
        {STATUS_USB_ERROR, "UsbError", g_errors.pBase, "No adapter, or the link failed (150)."},
        {STATUS_FILE_ERROR, "FileError", g_errors.pBase, "A file that cannot be read or written, memory not saved (151)."},
        {STATUS_INVALID_START, "InvalidStart", pRange, "Invalid start address (152)."},
        {STATUS_INVALID_END, "InvalidEnd", pRange, "Invalid end address (153)."},
        {STATUS_INVALID_LENGTH, "InvalidLength", pRange, "Invalid length (154)."},
        {STATUS_INVALID_ADDRESS, "InvalidAddress", g_errors.pBase, "Invalid address: a write's or a script line's (157)."},
        {STATUS_INVALID_DATA, "InvalidData", g_errors.pBase, "Invalid data: a write's value or a script line's (158)."},
        {STATUS_VERIFY_FAILED, "VerifyFailed", g_errors.pBase, "The range read back differs from what was written (159)."},
    };
    for (const auto& c : classes)
        g_errors.byStatus[c.nStatus] = NewErrorClass(m, c.pszName, c.pBase, c.pszDoc);

    // Turns C++ exceptions that leave a bound function into Python errors. Types not caught here
    // pass on to pybind11's own translators, so the std::invalid_argument of a bad pattern or
    // option becomes a ValueError.
    py::register_exception_translator([](std::exception_ptr pError) {
        try {
            if (pError)
                std::rethrow_exception(pError);
        } catch (const CSessionError& error) {
            RaiseSessionError(error);
        } catch (const CRunStopped&) {
            // Stopped without a Python error set: cannot happen, but never silently.
            PyErr_SetString(PyExc_KeyboardInterrupt, "stopped");
        }
    });

    // No constructor is bound, so Python code gets an Adapter from open and cannot make one
    // directly.
    py::class_<CPyAdapter>(m, "Adapter",
                           "An open link to the adapter (or the simulator), from palomir.open(). A context "
                           "manager: the link closes, and the simulated memory is saved, on leaving it.")
        .def_property_readonly("simulated", &CPyAdapter::IsSimulated, "True on the simulated adapter.")
        .def_property_readonly("closed", &CPyAdapter::IsClosed, "True once closed.")
        .def("close", &CPyAdapter::Close,
             "Closes the link and saves the simulated memory to its folder; FileError when it could not be "
             "saved. Closing again does nothing.")
        .def("__enter__", [](py::object self) { return self; })
        .def(
            "__exit__",
            [](CPyAdapter& self, const py::object&, const py::object&, const py::object&) {
                self.Close();
                // False lets an exception from the with block go on after the adapter has been
                // closed.
                return false;
            },
            "Closes the adapter.")
        .def(
            "read",
            [](CPyAdapter& self, const py::object& address, const py::object& length) {
                // Both texts are made while the GIL is still held; the lambda below captures only
                // C++ values.
                const QString strAddress = ArgText(address, "address"), strLength = ArgText(length, "length");
                CAdapterSession& session = self.Session();
                // The inner call finishes first and has the GIL back by then, which AsBytes needs
                // to create its object.
                return AsBytes(WithoutGil([&] { return session.Read(strAddress, strLength); }));
            },
            py::arg("address"), py::arg("length"),
            "Reads length bytes at address (the access preamble first, as palomir-cli read) and returns them "
            "as bytes. Raises on a refused range or a failed read; never returns fewer bytes.")
        .def(
            "write",
            [](CPyAdapter& self, const py::object& address, const py::object& value, int nWidth) {
                // Refused here because only a yes or no for 16 bits is passed on: a width of 32
                // would otherwise be written as 8 bits.
                if (nWidth != 8 && nWidth != 16)
                    throw py::value_error("width must be 8 or 16");
                const QString strAddress = ArgText(address, "address"), strValue = ArgText(value, "value");
                CAdapterSession& session = self.Session();
                WithoutGil([&] { session.Write(strAddress, strValue, nWidth == 16); });
            },
            py::arg("address"), py::arg("value"), py::arg("width") = 8,
            "Writes one value of width bits (8 or 16) to drive RAM, as the write bar and palomir-cli write "
            "do: InvalidAddress or InvalidData when refused.")
        .def(
            "download",
            [](CPyAdapter& self, const py::object& start, const py::object& length, const py::object& end,
               const py::object& progress) {
                // Equal answers mean that both or neither were given; exactly one must decide the
                // end.
                if (length.is_none() == end.is_none())
                    throw py::type_error("give one of length or end");
                const QString strStart = ArgText(start, "start");
                // A length becomes the "+LEN" form of an end, so one text serves both cases: the
                // int 256 gives "+0x100", the str "256" gives "+256".
                const QString strEnd = length.is_none() ? ArgText(end, "end") : QLatin1Char('+') + ArgText(length, "length");
                CAdapterSession& session = self.Session();
                CPythonWatch watch(progress);
                ByteVector bytes = WithoutGil([&] { return session.Download(strStart, strEnd, watch); });
                // Reached only after a whole read, since a failed or stopped one has thrown by
                // now; the last progress call therefore reports completion.
                watch.Finish(bytes.size());
                self.WarnNotes();
                return AsBytes(bytes);
            },
            py::arg("start"), py::kw_only(), py::arg("length") = py::none(), py::arg("end") = py::none(),
            py::arg("progress") = py::none(),
            "Reads a range as palomir-cli download does (the preamble, 4096-byte blocks) and returns its "
            "bytes. Give length or end (inclusive). progress(done, total) is called with the bytes done at "
            "each tenth. Ctrl+C stops the read between commands and raises KeyboardInterrupt; a read cut "
            "short returns nothing.")
        .def(
            "upload",
            [](CPyAdapter& self, const py::object& start, const py::object& data, bool bVerify,
               const py::object& progress) {
                const QString strStart = ArgText(start, "start");
                // Copied before the GIL is released, so the caller's buffer may change during the
                // upload.
                const ByteVector bytes = DataBytes(data);
                CAdapterSession& session = self.Session();
                CPythonWatch watch(progress);
                WithoutGil([&] { session.Upload(strStart, bytes, bVerify, watch); });
                // A failed verify or a stop throws above, so notes become warnings only after a
                // successful run.
                self.WarnNotes();
            },
            py::arg("start"), py::arg("data"), py::arg("verify") = true, py::kw_only(), py::arg("progress") = py::none(),
            "Writes data to drive RAM from start, as palomir-cli upload does with a file that long; with verify "
            "(the default) reads the range back and raises VerifyFailed when it differs. Ctrl+C stops between "
            "commands and raises KeyboardInterrupt (the bytes before it are written).")
        .def(
            "verify",
            [](CPyAdapter& self, const py::object& start, const py::object& data, const py::object& progress) {
                const QString strStart = ArgText(start, "start");
                const ByteVector bytes = DataBytes(data);
                CAdapterSession& session = self.Session();
                CPythonWatch watch(progress);
                // Differences are the result here and are returned, unlike in upload, where they
                // raise VerifyFailed.
                const std::vector<SVerifyDifference> differences =
                    WithoutGil([&] { return session.Verify(strStart, bytes, watch); });
                self.WarnNotes();
                py::list result;
                for (const SVerifyDifference& d : differences)
                    result.append(py::make_tuple(d.nAddress, d.nDrive, d.nFile));
                return result;
            },
            py::arg("start"), py::arg("data"), py::kw_only(), py::arg("progress") = py::none(),
            "Compares the drive from start with data, as palomir-cli verify --all: a list of (address, drive, "
            "file) for every byte that differs, empty when equal. At the access preamble's two addresses the "
            "drive is compared with the preamble's value, as everywhere.")
        .def(
            "script",
            [](CPyAdapter& self, const py::object& script) {
                CAdapterSession& session = self.Session();
                // With neither a callback nor signal checks, Poll always answers true. A Ctrl+C
                // stays pending in the interpreter while the script runs on.
                CPythonWatch watch(py::none(), false);
                // A str must be caught here as a path: it is iterable too, and below it would be
                // taken apart into one-character lines.
                if (py::isinstance<py::str>(script) || py::hasattr(script, "__fspath__")) {
                    const QString strFile = QString::fromStdString(
                        py::str(py::module_::import("os").attr("fspath")(script)).cast<std::string>());
                    WithoutGil([&] { session.Script(strFile, watch); });
                } else {
                    QStringList lines;
                    // The whole iterable is read before the adapter does any work, so a generator
                    // that raises halfway, or an entry that is no str, causes no writes.
                    for (const py::handle& line : py::iter(script)) {
                        if (!py::isinstance<py::str>(line))
                            throw py::type_error("script lines must be str");
                        lines << QString::fromStdString(line.cast<std::string>());
                    }
                    WithoutGil([&] { session.ScriptLines(lines, watch); });
                }
                self.WarnNotes();
            },
            py::arg("script"),
            "Runs a write script: a file's path, or its lines as a list of str. The whole script is checked "
            "before its first write, so a bad line (InvalidAddress, InvalidData; .line names it) writes "
            "nothing. A script is not stopped by Ctrl+C: KeyboardInterrupt comes after it ends.")
        .def(
            "find",
            [](CPyAdapter& self, const py::object& start, const py::object& end, const std::string& strPattern,
               const py::object& progress) {
                // An int end is an inclusive address; a length can only be given as a str such as
                // "+0x100", which ArgText passes through unchanged.
                const QString strStart = ArgText(start, "start"), strEnd = ArgText(end, "end");
                CAdapterSession& session = self.Session();
                CPythonWatch watch(progress);
                const QString strQuery = QString::fromStdString(strPattern);
                std::vector<std::uint32_t> matches =
                    WithoutGil([&] { return session.Find(strStart, strEnd, strQuery, watch); });
                self.WarnNotes();
                // pybind11's stl.h turns the vector into a Python list of ints, empty when nothing
                // matched.
                return matches;
            },
            py::arg("start"), py::arg("end"), py::arg("pattern"), py::kw_only(), py::arg("progress") = py::none(),
            "Searches start to end (inclusive; or a str \"+LEN\") for a hex pattern (\"?? 3F 46\", nibbles "
            "may be ?) as palomir-cli find does, and returns the addresses of every match, ascending.");

    m.def(
        "open",
        [](const py::object& simulate, const py::object& trace, const py::object& faults) {
            // The options are worked out first, with the GIL held, and only then does the
            // constructor release it to connect. The unique_ptr hands ownership to the Python
            // object.
            return std::make_unique<CPyAdapter>(OpenOptions(simulate, trace, faults));
        },
        py::arg("simulate") = py::none(), py::arg("trace") = py::none(), py::arg("faults") = py::none(),
        "Opens the adapter and returns an Adapter. simulate: False for the real adapter, True for the "
        "simulator with its built-in memory, a folder for the simulator keeping its memory there; None "
        "follows PALOMIR_SIMULATOR. trace: a file that gets one line per USB transport operation "
        "(None: PALOMIR_TRACE). faults: the simulator's faults, \"KIND@N,...\" (None: PALOMIR_SIM_FAULTS). "
        "PALOMIR_SIM_LINK and PALOMIR_USB_QUEUE count as for palomir-cli. UsbError when no adapter opens.");
}
