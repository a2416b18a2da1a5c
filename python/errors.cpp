// The library's errors as Python exceptions, its warnings as Python
// warnings.
#include <array>
#include <string>

#include "gif/format/exception.h"
#include "platform/sysutils.h"
#include "python/binding.h"
#include "tools/io/rgba_image.h"
#include "tools/subcommand.h"

namespace gifpy {

namespace {

// The identifiers' names ("sBadSignature"), by their place in the table.
constexpr std::array kMessageNames = {
#define GIFSMITH_MESSAGE_NAME(Name, Text) #Name,
    GIFSMITH_MESSAGE_TABLE(GIFSMITH_MESSAGE_NAME)
#undef GIFSMITH_MESSAGE_NAME
};

// The exception classes, made once when the module is imported and kept for
// the life of the process (the interpreter never unloads an extension).
struct TErrorClasses {
  // These handles do not count references themselves. Each holds the reference that new_class got
  // on creation and never releases, so a class outlives even the deletion of its module attribute.
  py::handle error;
  py::handle format;
  py::handle limit;
  py::handle color;
  py::handle file;
  py::handle removed;
  py::handle warning;
};
// The handles are null until RegisterErrors has run, so nothing here may raise or warn before
// that.
TErrorClasses error_classes;

// Creates a class with one base and publishes it in the module. The qualified name makes
// tracebacks show the package, as in gifsmith.GIFError. The module attribute takes its own
// reference, apart from the one returned.
py::handle new_class(py::module_& Module, const char* Name, py::handle Base, const char* Doc) {
  const std::string qualified = std::string("gifsmith.") + Name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), Doc, Base.ptr(), nullptr);
  if (type == nullptr) throw py::error_already_set();
  Module.attr(Name) = py::handle(type);
  return type;
}

// The same for several bases: Python accepts a tuple in place of the single class.
py::handle new_class(py::module_& Module, const char* Name, py::tuple Bases, const char* Doc) {
  const std::string qualified = std::string("gifsmith.") + Name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), Doc, Bases.ptr(), nullptr);
  if (type == nullptr) throw py::error_already_set();
  Module.attr(Name) = py::handle(type);
  return type;
}

// Sets the Python error Class(Message) with its message_id (None for a text
// without an entry in the message table).
void set_error(py::handle Class, const std::string& Message, std::optional<gif::TResourceString> Id) {
  // The instance is built first, because message_id has to be set on the object that will be
  // raised.
  py::object error = Class(Message);
  // The identifier's number indexes the names directly, so the enumerators must run from zero in
  // the order of the message table.
  error.attr("message_id") = Id ? py::object(py::str(kMessageNames[size_t(Id->Id)])) : py::object(py::none());
  PyErr_SetObject(Class.ptr(), error.ptr());
}

// The class a library error of identifier Id belongs to; Fallback for the
// rest.
py::handle class_of(std::optional<gif::TResourceString> Id, py::handle Fallback) {
  // An identifier listed below wins over Fallback, so a picture too large found while loading is a
  // LimitError and not a FormatError.
  if (!Id) return Fallback;
  switch (Id->Id) {
    case gif::TMessageId::sImageTooLarge:
    case gif::TMessageId::sPassTooLarge:
      return error_classes.limit;
    case gif::TMessageId::sNoColorTable:
    case gif::TMessageId::sPixelBeyondColorTable:
    case gif::TMessageId::sTooManyColors:
    case gif::TMessageId::sBadColorIndex:
    case gif::TMessageId::sInvalidColor:
    case gif::TMessageId::sEmptyColorMap:
    case gif::TMessageId::sNoPalette:
      return error_classes.color;
    default:
      return Fallback;
  }
}

// The translation of the C++ exceptions that reach Python; Fallback is the
// class of a library error that no identifier places.
void translate(std::exception_ptr Error, py::handle Fallback) {
  // Rethrowing lets the catch clauses sort the exception by type. They are tried from the top, so
  // a type derived from a later one must stay above it. A type not listed leaves this function
  // still in flight, and pybind11 then offers it to its other translators.
  try {
    std::rethrow_exception(Error);
  } catch (const gif::GIFException& e) {
    set_error(class_of(e.GetMessageId(), Fallback), e.Message, e.GetMessageId());
  } catch (const host::EWriteError& e) {
    // Built by hand because set_error passes only a message: with two arguments OSError fills
    // errno and strerror.
    py::object error = py::handle(error_classes.file)(e.ErrorCode, e.Message);
    error.attr("message_id") = py::none();
    PyErr_SetObject(error_classes.file.ptr(), error.ptr());
  } catch (const host::EStreamError& e) {
    set_error(error_classes.file, e.Message, std::nullopt);
  } catch (const host::Exception& e) {
    set_error(error_classes.error, e.Message, std::nullopt);
  } catch (const tool::TToolError& e) {
    set_error(error_classes.error, e.what(), std::nullopt);
  } catch (const tool::TPictureError& e) {
    set_error(error_classes.error, e.what(), std::nullopt);
  } catch (const TArgumentError& e) {
    // Bad arguments become a plain ValueError, outside the GIFError family and without message_id.
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const TFrameRemovedError& e) {
    set_error(error_classes.removed, e.what(), std::nullopt);
  }
}

}  // namespace

void RegisterErrors(py::module_& Module) {
  // GIFError has to come first, as the other error classes take it as a base.
  error_classes.error = new_class(Module, "GIFError", PyExc_Exception,
                                  "An error of the GIF library; message_id names its message (or is None).");
  error_classes.format =
      new_class(Module, "FormatError", error_classes.error, "The data is not a GIF file the library can read.");
  error_classes.limit = new_class(Module, "LimitError", error_classes.error,
                                  "A size limit refused the work (a frame, the document, an animation pass).");
  error_classes.color = new_class(Module, "ColorError", error_classes.error,
                                  "Colors that do not fit: no color table, a pixel past its table, too many colors.");
  // The second base lets callers catch it as an ordinary OSError too; FrameRemovedError does the
  // same with ReferenceError.
  error_classes.file = new_class(Module, "FileError", py::make_tuple(error_classes.error, py::handle(PyExc_OSError)),
                                 "A file could not be written or read.");
  error_classes.removed =
      new_class(Module, "FrameRemovedError", py::make_tuple(error_classes.error, py::handle(PyExc_ReferenceError)),
                "The frame has left its document (deleted, dropped by optimize, or the document was closed).");
  // Derives from UserWarning and not from GIFError, so a handler for GIFError does not catch a
  // warning that a filter turns into an exception.
  error_classes.warning = new_class(Module, "GIFWarning", PyExc_UserWarning,
                                    "A problem the library worked around; message and where say what and where.");
  // Outside loading, a library error whose identifier has no class of its own becomes a plain
  // GIFError.
  py::register_exception_translator([](std::exception_ptr Error) { translate(Error, error_classes.error); });
}

// Call it only inside a catch block, with the GIL held: it translates the exception being handled.
// It never returns normally; translate sets the Python error and error_already_set carries it out.
void RaiseLoadError() {
  translate(std::current_exception(), error_classes.format);
  throw py::error_already_set();
}

// Both ends are allowed. The value arrives as 64 bits so that it is compared before narrowing, and
// the limits themselves must fit int32_t. A loop of 70000 gives "loop must be from 0 to 65535".
int32_t CheckRange(int64_t Value, int64_t Low, int64_t High, const char* What) {
  if (Value < Low || Value > High)
    throw TArgumentError(std::string(What) + " must be from " + std::to_string(Low) + " to " + std::to_string(High));
  return int32_t(Value);
}

py::object WarningObject(const tool::TWarningRecord& Record) {
  // With place "frame 2", message "M" and more 3, the text is "frame 2: M (... and 3 more)". The
  // attributes set below keep the three parts separate.
  std::string text = Record.place.empty() ? Record.message : Record.place + ": " + Record.message;
  if (Record.more > 0) text += " (... and " + std::to_string(Record.more) + " more)";
  py::object warning = error_classes.warning(text);
  warning.attr("message") = Record.message;
  warning.attr("where") = Record.place;
  warning.attr("repeats") = Record.more;
  return warning;
}

void EmitWarnings(const std::vector<tool::TWarningRecord>& Records) {
  if (Records.empty()) return;
  const py::object warn = py::module_::import("warnings").attr("warn");
  // Level 1 is the Python code that called the extension, so level 2 blames that code's caller. If
  // a filter turns a warning into an error, the call throws and the remaining records are not
  // emitted.
  for (const tool::TWarningRecord& record : Records) warn(WarningObject(record), py::arg("stacklevel") = 2);
}

}  // namespace gifpy
