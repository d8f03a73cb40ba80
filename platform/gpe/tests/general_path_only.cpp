// Runs the emulated blit's tests against its general path alone, so that the
// reference the specialised routines are compared with is itself held to the
// truth tables and fixtures.
#include <gtest/gtest.h>

#include "platform/gpe/emulated_blt_paths.h"

namespace {

class GeneralPathOnly : public ::testing::Environment {
public:
    void SetUp() override { gpe_emulated::SetGeneralPathOnly(true); }
};

const ::testing::Environment* const kGeneralPathOnly = ::testing::AddGlobalTestEnvironment(new GeneralPathOnly);

}  // namespace
