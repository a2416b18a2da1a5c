// The module gifsmith._gifsmith, which the package gifsmith wraps.
#include "python/binding.h"
#include "gif/version.h"

PYBIND11_MODULE(_gifsmith, Module) {
  Module.doc() = "gifsmith's GIF documents, composer, encoder and optimizer";
  Module.attr("__version__") = GIFSMITH_VERSION;
  gifpy::RegisterErrors(Module);
  gifpy::RegisterDocument(Module);
  gifpy::RegisterEncode(Module);
}
