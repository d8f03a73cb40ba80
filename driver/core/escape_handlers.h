// The escapes the driver core answers itself, as Tamber::DeviceEscape calls
// them. Each takes the caller's buffers and returns its own result; see
// escape.h for the records and for how bad arguments are refused.
#pragma once

#include "driver/core/escape_buffer.h"
#include "platform/types.h"

class Tamber;

// Register, I2C and capture-decoder access (escape_registers.cpp).
int HandleRegisterAccess(const EscapeBuffer& in, EscapeBuffer& out);
int HandleI2CAccess(const EscapeBuffer& in, EscapeBuffer& out);
int HandleCaptureDecoder(const EscapeBuffer& in, EscapeBuffer& out);

// Queries of the EDID, the mode table and the panel table (escape_queries.cpp).
int HandleReadEdid(EscapeBuffer& out);
int HandleModeTableQuery(EscapeBuffer& out);
int HandleModeInfoQuery(const EscapeBuffer& in, EscapeBuffer& out);
int HandlePanelInfoQuery(const EscapeBuffer& in, EscapeBuffer& out);

// The video-window mask of the overlay planes and the overlay-chain escape's
// dispatch (escape_plane_control.cpp).
int HandlePlaneControl(const EscapeBuffer& in, EscapeBuffer& out);
int HandleOverlayChainEscape(const EscapeBuffer& in);
// The proxy handed to an outside Direct3D Mobile driver; its address goes
// into the first pointer-sized word of the input.
int HandleCreateD3DMProxy(EscapeBuffer& in);

// Power escapes (escape_power.cpp).
int HandleSetPowerManagement(const EscapeBuffer& in);
int HandleGetPowerManagement(EscapeBuffer& out);
int HandlePowerCapabilities(EscapeBuffer& out);
int HandlePowerQuery(const EscapeBuffer& out);
int HandlePowerSet(const EscapeBuffer& out);
int HandlePowerGet(EscapeBuffer& out);
