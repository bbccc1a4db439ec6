// The bound classes' objects as the binding takes them from Python: one made by __new__ alone, whose
// __init__ never ran, holds no C++ object, and pybind11 would hand its methods memory never set up. Each
// bound class takes its objects through the caster below, which refuses such an object with TypeError
// before anything reads it. Every file of the binding sees these casters through bindings.h.
#pragma once

#include "python/src/dealstate.h"
#include "record/record.h"

#include <pybind11/pybind11.h>

#include <typeinfo>

namespace py = pybind11;

// Raises TypeError when `object` is an instance of the bound class `info` that holds no C++ object.
void RefuseUninitialised(py::handle object, const py::detail::type_info* info);

namespace pybind11::detail {

template <class T> class CInitialisedCaster : public type_caster_base<T> {
public:
    bool load(handle src, bool convert) {
        // The class is bound once, before any of its objects exists: looked up once it is.
        static const type_info* s_pInfo = nullptr;
        if (s_pInfo == nullptr)
            s_pInfo = get_type_info(typeid(T));
        RefuseUninitialised(src, s_pInfo);
        return type_caster_base<T>::load(src, convert);
    }
};

template <> class type_caster<CDealInPlay> : public CInitialisedCaster<CDealInPlay> {};
template <> class type_caster<CViewInPlay> : public CInitialisedCaster<CViewInPlay> {};
template <> class type_caster<CGameRecord> : public CInitialisedCaster<CGameRecord> {};
template <> class type_caster<CRecordFault> : public CInitialisedCaster<CRecordFault> {};

} // namespace pybind11::detail

// Pickling by the class and its __getstate__, remade by __new__ and __setstate__ (py::pickle), for every
// protocol 0 to 5 and for copy: the default reduction of protocols 0 and 1 would make the class's pybind11
// base directly, which pybind11 answers by ending the process.
py::tuple ReduceByState(py::handle object);
template <class Class> void DefineReduce(Class& cls) { cls.def("__reduce__", &ReduceByState); }
