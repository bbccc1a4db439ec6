// karvelon._core: the deal model, the card rules, the match record's reader and the built-in players,
// bound for Python. The package karvelon re-exports it with the parts written in Python (the Env, the
// record file reader, the engine kit). Each call is a thin skin over the rules' own functions: cards go in
// as rows, results come out as lists, refused steps as exceptions.
#include "python/src/bindings.h"

PYBIND11_MODULE(_core, m) {
    m.doc() = "The card rules and the deal model of the Karvelon referee, bound for Python.";

    // A type is registered before a binding that returns it, so that the binding's signature names it:
    // the deal before the record, whose games replay into deals.
    BindErrors(m);
    BindObservation(m);
    BindRules(m);
    BindDeal(m);
    BindView(m);
    BindRecord(m);
    BindSimulate(m);
}
