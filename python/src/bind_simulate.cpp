// What a policy trained in Python reads and plays against: the seats' names, the observation's layout, and
// whole deals simulated in C++ between the built-in players.
#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "python/src/dealstate.h"
#include "python/src/simulate.h"

#include <pybind11/stl.h>

#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Exactly three names are needed, in seat order. A name PlayerNamed does not know comes back
// negative and is refused with its text. The seed goes through ReadSeed like a deal's seed.
void SetUpSimulation(const std::vector<std::string>& players, py::handle seed, CSimulation& simulation) {
    if (players.size() != kSeats)
        throw py::value_error("name three players, for West, South and East");
    for (int s = 0; s < kSeats; ++s) {
        simulation.m_aPlayers[s] = PlayerNamed(players[s]);
        if (simulation.m_aPlayers[s] < 0)
            throw py::value_error("a player is \"random\" or \"sample\", not \"" + players[s] + "\"");
    }
    simulation.m_nSeed = ReadSeed(seed);
    // The interpreter's signals are looked at now and then, so that Ctrl-C stops a long run.
    simulation.m_fnGoOn = [] {
        // The callback runs while Simulate has released the GIL, so it must take the GIL back
        // before it touches the interpreter. A nonzero result means a handler raised, and false
        // tells the run to stop.
        py::gil_scoped_acquire gil;
        return PyErr_CheckSignals() == 0;
    };
}

// Plays the deals with the interpreter free meanwhile; raises what a signal's handler raised.
void Simulate(py::handle n, CSimulation& simulation) {
    // n is checked to 0..INT_MAX while the GIL is still held, because ReadWhole raises Python
    // errors.
    const int deals = static_cast<int>(ReadWhole(n, "n", 0, INT_MAX));
    {
        // The GIL is released for the whole C++ run, so other Python threads can go on meanwhile.
        py::gil_scoped_release release;
        SimulateDeals(deals, simulation);
    }
    // The block has ended by this point, so the GIL is held again. error_already_set then picks up
    // the exception that the signal handler left set.
    if (simulation.m_bStopped)
        throw py::error_already_set();
}

} // namespace

void BindObservation(py::module_& m) {
    // The names follow seat numbers 0, 1, 2, the same order as the score tuples.
    m.attr("SEATS") = py::make_tuple("West", "South", "East");
    m.attr("OBSERVATION_SIZE") = static_cast<int>(kObservationSize);
    py::list layout;
    // Each layout entry is (name, start, length), one for each of the kObservationPartCount parts.
    for (int i = 0; i < kObservationPartCount; ++i)
        layout.append(py::make_tuple(kObservationParts[i].m_szName, kObservationParts[i].m_nStart,
                                     kObservationParts[i].m_nLength));
    m.attr("OBSERVATION_LAYOUT") = layout;
}

void BindSimulate(py::module_& m) {
    m.def(
        "_simulate",
        [](py::handle n, const std::vector<std::string>& players, py::handle seed, bool records) {
            CSimulation simulation;
            SetUpSimulation(players, seed, simulation);
            // Records are kept only when asked for, and that choice also sets the result's shape.
            simulation.m_bRecords = records;
            Simulate(n, simulation);
            py::list scores;
            for (const auto& s : simulation.m_vScores)
                scores.append(py::make_tuple(s[0], s[1], s[2]));
            // Without records the result is just the list of score triples. With them it is
            // (scores, records), the records moved across.
            if (!records)
                return py::object(scores);
            return py::object(py::make_tuple(scores, py::cast(std::move(simulation.m_vRecords))));
        },
        py::arg("n"), py::arg("players"), py::arg("seed") = py::none(), py::arg("records") = false);
    m.def(
        "_time_simulate",
        [](py::handle n, const std::vector<std::string>& players, py::handle seed) {
            CSimulation simulation;
            SetUpSimulation(players, seed, simulation);
            // The timing covers Simulate only, including the check of n, and leaves out the setup.
            const auto start = std::chrono::steady_clock::now();
            Simulate(n, simulation);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            // The pair reaches Python as (steps taken, seconds as a float).
            return std::make_pair(simulation.m_nSteps, elapsed.count());
        },
        py::arg("n"), py::arg("players"), py::arg("seed"),
        "Times simulate(n, players, seed) in C++: (steps taken, seconds).");
}
