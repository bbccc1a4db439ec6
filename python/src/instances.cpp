// The bound classes' objects as the binding takes them from Python, and their reduction for pickling.
#include "python/src/instances.h"

#include <string>

// Returns without effect for a missing type record or an object of another type. Only an instance
// whose holder slot exists but whose value pointer is still null, as __new__ alone leaves it, is
// refused, with a TypeError naming its class by module and qualified name.
void RefuseUninitialised(py::handle object, const py::detail::type_info* info) {
    if (info == nullptr || !PyObject_TypeCheck(object.ptr(), info->type))
        return;
    const py::detail::value_and_holder held =
        reinterpret_cast<py::detail::instance*>(object.ptr())->get_value_and_holder(info, false);
    if (held.vh == nullptr || held.value_ptr() != nullptr)
        return;
    const py::handle cls = py::type::handle_of(object);
    const std::string name = py::str(cls.attr("__module__")).cast<std::string>() + "." +
                             py::str(cls.attr("__qualname__")).cast<std::string>();
    throw py::type_error("this " + name + " was made by __new__ alone and holds nothing (no __init__ ran)");
}

// Returns (copyreg.__newobj__, (class,), state): unpickling calls the class's __new__ with no
// arguments, then hands the __getstate__ result to __setstate__.
py::tuple ReduceByState(py::handle object) {
    return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"),
                          py::make_tuple(py::type::handle_of(object)), object.attr("__getstate__")());
}
