#include <Python.h>

namespace py {
namespace {

int module_exec(PyObject* module) {
  PyObject* all = Py_BuildValue("[s]", "__version__");
  if (all == nullptr || PyModule_AddObject(module, "__all__", all) < 0) {
    Py_XDECREF(all);
    return -1;
  }
  return PyModule_AddStringConstant(module, "__version__", "0.1.28");
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&module_exec)},
    {0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT, "ploxen_datasets", nullptr, 0, nullptr, kSlots,
    nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace py

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_ploxen_datasets() {
  return PyModuleDef_Init(&py::kModule);
}
