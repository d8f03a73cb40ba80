// The mixer topology each simulated codec must give.
#pragma once

#include <string>
#include <vector>

struct Topology {
    std::vector<std::string> lines;
    std::vector<std::string> controls;
};

// The maker's models 0-11 as their fixtures stand.
const Topology& ModelTopology(unsigned model);
// Model 0 with its three extra pairs' pins unconnected: two channels.
const Topology& Model0TwoChannels();
// Model 0 with its microphone pin unconnected.
const Topology& Model0WithoutMicrophone();
// Model 4 (six channels) with EnableMasterVolSync 1.
const Topology& Model4MasterVolSync();
