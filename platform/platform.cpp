// The platform stand-in library; its parts add their sources to this target.
