// Platform layer: filled by the file-service work.
