// Placeholder until the scan-signal pipeline arrives.
