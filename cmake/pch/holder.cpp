// The precompiled header of this target is what is built here.
