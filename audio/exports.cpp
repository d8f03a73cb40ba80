// The entry points the device manager finds by name in Sonoria: the only
// symbols the shared library exports. None is exported yet, so the device
// manager cannot load the driver by name.
